#pragma once
// The one data set, its edit session and the five windows of a run. They
// live until the program ends; the main window reaches the others, which
// reach only the data table window and the session.

namespace trevalon {

class TMeasureSet;
class TEditSession;
class TJournal;
class TOpen;
class TDataList;
class TValue;
class TVersion;
class TSimuDel;
class TSpikes;
class TCheck;

struct TWindows {
    TMeasureSet* Data = nullptr;
    TEditSession* Session = nullptr;
    TJournal* Journal = nullptr;
    TOpen* Open = nullptr;
    TDataList* DataList = nullptr;
    TValue* Value = nullptr;
    TVersion* Version = nullptr;
    TSimuDel* SimuDel = nullptr;
    TSpikes* Spikes = nullptr;
    TCheck* Check = nullptr;
};

}  // namespace trevalon
