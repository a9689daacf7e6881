# The sources of src/data/: read by src/CMakeLists.txt and by the fuzz build.
# Without Qt (trevalon_core):
set(data_core_sources
  Cores.cpp
  Memory.cpp
  Numbers.cpp
  CellError.cpp
  ShiftJis.cpp
  MemoryBlocks.cpp
  Fields.cpp
  RowStore.cpp
  RowStoreArena.cpp
  RowStoreParking.cpp
  RowOrigins.cpp
  Sha256.cpp
  Differences.cpp
  Csv.cpp
  CorrectionRecord.cpp
  CorrectionRecordReader.cpp
  MeasureSet.cpp
  Record.cpp
  RecordWriter.cpp
  SafeSave.cpp
  FileIdentity.cpp
  PosixFiles.cpp
  SystemErrors.cpp
  LineScan.cpp
  LineNumbers.cpp
)
# Built where the processor is x86-64, with its own instruction set flags:
set(data_x86_sources
  LineScanAvx2.cpp
)
