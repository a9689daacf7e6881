# The sources of src/cli/: read by src/cli/CMakeLists.txt and by the fuzz build.
# The library of commands (no Qt; FrontMain.cpp is the installed front's main):
set(cli_sources
  Commands.cpp
  Verify.cpp
  Inputs.cpp
  ApplyCommand.cpp
  ApplyBatch.cpp
  ApplyRecordFiles.cpp
  ApplyText.cpp
)
