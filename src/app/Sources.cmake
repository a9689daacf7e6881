# The sources of src/app/: read by src/CMakeLists.txt and by the fuzz build.
# Without Qt (trevalon_core):
set(app_core_sources
  StepWindow.cpp
  WindowDrawing.cpp
  SeveralScales.cpp
  OriginalOverlay.cpp
  RecentFiles.cpp
)
# With Qt (trevalon_ui):
set(app_ui_sources
  RecipeActions.cpp
  RecipeOutcomeWindow.cpp
  Artwork.cpp
  Program.cpp
  Recovery.cpp
  UOpen.cpp
  UOpenLoad.cpp
  UOpenReport.cpp
  UOpenPaging.cpp
  UOpenLayout.cpp
  UOpenPick.cpp
  UOpenView.cpp
  UVersion.cpp
  UHelp.cpp
  Kept.cpp
  DialogFolder.cpp
  Legend.cpp
  OriginalShown.cpp
)
