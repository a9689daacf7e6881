# The sources of src/editor/: read by src/CMakeLists.txt and by the fuzz build.
# Without Qt (trevalon_core):
set(editor_core_sources
  Corrections.cpp
  RowChange.cpp
  History.cpp
  ChangeKinds.cpp
  OpBytes.cpp
  EditSession.cpp
  SessionChanges.cpp
  Operations.cpp
  Reasons.cpp
  ChangeFacts.cpp
  RecordBeside.cpp
  Journal.cpp
  JournalFormat.cpp
  JournalFolder.cpp
  JournalReplay.cpp
  Opening.cpp
  Saving.cpp
  ChangeMarks.cpp
  ChangeSummary.cpp
  RecordedChanges.cpp
)
# With Qt (trevalon_ui):
set(editor_ui_sources
  DataTableModel.cpp
  ChangeMarksView.cpp
  ChangeBrowser.cpp
  ChangeSummaryWindow.cpp
  UDatalist.cpp
  UDatalistNavigation.cpp
  UDatalistCorrections.cpp
  HistoryActions.cpp
  HistoryWindow.cpp
)
