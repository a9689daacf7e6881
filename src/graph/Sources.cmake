# The sources of src/graph/: read by src/CMakeLists.txt and by the fuzz build.
# Without Qt (trevalon_core):
set(graph_core_sources
  GraphMapping.cpp
  GraphScales.cpp
  GraphLabels.cpp
  GraphFrame.cpp
  GraphSeries.cpp
  ColumnRuns.cpp
  GraphView.cpp
  SampleMarkers.cpp
  LineSorts.cpp
  Raster.cpp
  RasterLayers.cpp
)
# Built where the processor is x86-64, with its own instruction set flags:
set(graph_x86_sources
  LineSortsAvx2.cpp
  LineSortsAvx512.cpp
)
# With Qt (trevalon_ui):
set(graph_ui_sources
  MyGraph.cpp
  TkBtn.cpp
)
