#pragma once
// The data table window's editor state, kept apart from the window so the
// corrections can work on it without one.

#include <vector>

namespace trevalon {

// One level of undo: the values before the last interpolation or constant
// addition, with the channel they came from. Any range fits.
struct TUndoRecord {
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
    int editChannel = 0;  // channel of the last picked point; 0 until then
    int pickedData = 0;   // data number of the last picked point; 0 until then
    TUndoRecord undo;
};

}  // namespace trevalon
