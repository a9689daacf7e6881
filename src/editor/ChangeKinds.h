#pragma once
// Every kind of change in one table: its tag in the journal's bytes, its
// name in the history, how it marks the record, whether it moves rows, how
// its operation is made again and how its parameters read in words. A new
// kind is an enum value, a row of the table and its encoder and replay
// beside the row (ChangeKinds.cpp), and the session's method that makes it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace trevalon {

// The order means nothing: what is written is each kind's tag.
enum class EditKind : uint8_t {
    Typed,         // a value typed into the table
    Point,         // single-point interpolation
    Rows,          // range interpolation
    Addition,      // constant addition
    Revert,        // "戻す"
    DeleteRows,    // row deletion, a range or the popup's row
    RemoveListed,  // identical-run removal
    Spikes,        // the repair of listed spikes
    GapFill,       // gaps of a channel filled by range interpolation
    Group,         // several changes as one entry
};

// How the windows show the modified state after an event.
enum class TMark {
    Correction,   // modified by a correction (or undo / redo away from the clean point)
    RunRemoval,   // modified by an identical-run removal
    Typed,        // modified by a typed value
    Saved,        // saved: clean
    BackToClean,  // undo / redo back to the clean point
    Loaded,       // a new record: clean
};

// How a graph drawn before a change follows it when the change is made:
// not at all, drawn again when a window is drawn, or the last window drawn
// again at once (a value correction shows where it was made).
enum class TRedraw : uint8_t { None, IfDrawn, Always };

// Gaps of a channel by the data around them: data before + 1 .. after − 1
// are filled.
struct TGapEnds {
    int before = 0;
    int after = 0;
};

// The settings a listing was found with, for the words of an entry's
// parameters; all 0: not known.
struct TSpikeSettings {
    double sensitivity = 0;  // robust standard deviations
    int halfWidth = 0;       // samples each side
};
struct TRunSettings {
    int channel = 0;      // the judging channel; 0: not known
    int tolerance = 0;    // the denominator of the tolerance fraction: 1/500
    int maximumRun = 0;
};

struct THistoryInfo;
class TEditSession;
namespace op {
class Reader;
}

struct TKindInfo {
    EditKind kind;
    uint8_t tag;       // the first byte of its operations, pinned below
    const char* name;  // as the history names it: "行間補間"
    TMark mark;        // how it marks the record when made, undone or redone
    bool movesRows;    // it takes rows out (and undone, puts them back)
    TRedraw redraw;    // how the graph follows it when made (undone or redone: IfDrawn)
    // Reads the operation's parameters and makes the change again in the
    // session (the reader is past the tag).
    void (*replay)(TEditSession& session, op::Reader& in);
    // The parameters in words, "定数=1.5 自動=いいえ"; empty for a kind
    // with none beyond its channel and data.
    std::string (*parameters)(op::Reader& in);
    // The entry as a menu and the history window name it.
    std::string (*title)(const THistoryInfo& info);
};

// Every kind, in the enum's order.
std::span<const TKindInfo> Kinds();
const TKindInfo& KindInfo(EditKind kind);
// The kind written as tag; nullptr for none.
const TKindInfo* KindOfTag(uint8_t tag);

// The kind alone: "行間補間".
std::string KindName(EditKind kind);
bool MovesRows(EditKind kind);
TRedraw RedrawFor(EditKind kind);
// How a change of this kind marks the record (a group: see THistoryEntry).
TMark MarkFor(EditKind kind);

}  // namespace trevalon
