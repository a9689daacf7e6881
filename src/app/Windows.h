#pragma once
// The one data set and the five windows of a run. They live until the
// program ends and call one another's handlers and controls directly.

namespace trevalon {

class TMeasureSet;
class TOpen;
class TDataList;
class TValue;
class TVersion;
class TSimuDel;

struct TWindows {
    TMeasureSet* Data = nullptr;
    TOpen* Open = nullptr;
    TDataList* DataList = nullptr;
    TValue* Value = nullptr;
    TVersion* Version = nullptr;
    TSimuDel* SimuDel = nullptr;
};

}  // namespace trevalon
