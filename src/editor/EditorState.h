#pragma once
// The data table window's picking state, and the values "戻す" writes back
// (kept by the edit session beside the picked sample).

#include <vector>

namespace trevalon {

// The one level of "戻す": the values before the last interpolation or
// constant addition, with the channel they came from. Any range fits.
struct TRevertBuffer {
    std::vector<float> values;  // values[i] belongs to data firstData + i
    int count = 0;
    int firstData = 0;
    int channel = 0;
    bool ready = false;
};

struct TEditorState {
    bool interpolationPicking = false;  // grid clicks pick an interpolation range
    bool additionPicking = false;       // grid clicks pick an addition range
    int pickStage = 0;                  // 0: next click is a range's first end; 1: its second
    int lastClickedColumn = 0;
};

}  // namespace trevalon
