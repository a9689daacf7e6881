# The sources of src/toolkit/: read by src/CMakeLists.txt and by the fuzz build.
# With Qt (trevalon_ui):
set(toolkit_ui_sources
  Dialogs.cpp
  ShownText.cpp
  Fonts.cpp
  RasterCanvas.cpp
  PainterCanvas.cpp
  RecordOption.cpp
  Controls.cpp
  Platform.cpp
  Progress.cpp
  Translations.cpp
  FileDrop.cpp
  Placement.cpp
  PlacementShown.cpp
  Settings.cpp
  DataFiles.cpp
)
