# The sources of src/report/: read by src/CMakeLists.txt and by the fuzz build.
# Without Qt (trevalon_core):
set(report_core_sources
  ReportFacts.cpp
  ReportGraph.cpp
)
# With Qt (trevalon_ui):
set(report_ui_sources
  ReportPages.cpp
  CorrectionReport.cpp
)
