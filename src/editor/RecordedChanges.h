#pragma once
// A corrected file opened with its correction record beside it: what the
// record says was changed since the original, so that the marks show the
// changes against that original as the engineer saw them. Used only when
// the record is of this very file (its size and SHA-256) and the original
// it names is there unchanged; else not at all, with a note why.
//
// Held compactly, growing with the changes, not with the record: per
// changed value of the opened file its original text, per data of it the
// rows of the original deleted just before it.

#include "data/Record.h"
#include "editor/ChangeCompare.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TMeasureSet;

class TRecordedChanges {
public:
    // Channel c's original text at data k of the opened file, when the
    // record lists it as changed (else null; the view lives with this).
    bool Listed(int c, int k, std::string_view& original) const;
    // The channels the record lists at data k.
    TChannelSet Channels(int k) const;
    // The original's number of data k (1..N + 1: one past the last).
    int64_t OriginalNumber(int k) const;
    // Rows of the original deleted in all.
    int64_t Deleted() const { return deleted_; }
    int64_t Values() const { return static_cast<int64_t>(values_.size()); }
    const std::string& OriginalPath() const { return originalPath_; }  // UTF-8
    size_t HeldBytes() const;

private:
    friend struct TRecordedBuilder;
    friend struct TRecordedRead ReadRecordedChanges(const std::string& path, const TMeasureSet& set,
                                                    const ReadProgress& progress);
    struct Value {
        int data;
        int channel;
        uint32_t at, len;  // in texts_
    };
    struct Gap {
        int data;         // the opened file's data they were deleted before
        int64_t through;  // rows deleted before it and before every earlier data
    };
    size_t FirstAt(int k) const;

    std::vector<Value> values_;  // by data, then channel
    std::string texts_;
    std::vector<Gap> gaps_;      // by data
    int64_t deleted_ = 0;
    std::string originalPath_;
};

struct TRecordedRead {
    std::shared_ptr<const TRecordedChanges> changes;  // null: none used
    // One line for the status (UTF-8): why a record beside is not used, or
    // which original the marks are held against; empty when there is none.
    std::string note;
};

// Looks for the correction record beside the opened file (path: its
// file-system bytes; set: the record as read from it, its SHA-256 taken
// beside the reader) and reads it when it is of this file. Throws nothing
// but std::bad_alloc.
TRecordedRead ReadRecordedChanges(const std::string& path, const TMeasureSet& set, const ReadProgress& progress = {});

}  // namespace trevalon
