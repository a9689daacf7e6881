# The sources of src/recipe/: read by src/CMakeLists.txt and by the fuzz build.
# Without Qt (trevalon_core):
set(recipe_core_sources
  Recipe.cpp
  RecipeValues.cpp
  RecipeShape.cpp
  RecipeRead.cpp
  RecipeFile.cpp
  Resolve.cpp
  BatchMemory.cpp
  OutputPaths.cpp
  Apply.cpp
  SessionRecipe.cpp
  SaveWithRecord.cpp
)
