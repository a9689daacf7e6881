# The sources of src/examine/: read by src/CMakeLists.txt and by the fuzz build.
# Without Qt (trevalon_core):
set(examine_core_sources
  Picking.cpp
  IdenticalRuns.cpp
  Spikes.cpp
  ChannelStats.cpp
  Gaps.cpp
  RecordCheck.cpp
  CheckRepair.cpp
  SpikeBlocks.cpp
  SpikeNoise.cpp
  SpikeDistances.cpp
  SpikeJudge.cpp
)
# With Qt (trevalon_ui):
set(examine_ui_sources
  UValue.cpp
  USimuDel.cpp
  USpikes.cpp
  UCheck.cpp
  UCheckModel.cpp
)
