#pragma once
// Reading a correction record back, for the check: the head (files,
// summary, changes) at once, the detail one line at a time, so that a
// record of millions of lines is never held whole.

#include "CorrectionRecord.h"
#include "Csv.h"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

// A correction record that cannot be read: the reason in Japanese (UTF-8),
// the line (0: none), and the errno of a file that cannot be read (else 0).
class CorrectionRecordError : public std::runtime_error {
public:
    CorrectionRecordError(const std::string& reason, uint64_t line, int err = 0)
        : std::runtime_error(reason), line_(line), err_(err)
    {
    }
    uint64_t line() const { return line_; }
    int err() const { return err_; }

private:
    uint64_t line_;
    int err_;
};

struct TRecordHead {
    TFileFacts original, saved;  // paths as written (Shift-JIS)
    // The summary lines' fields after the first, as written.
    std::vector<std::vector<std::string>> summary;
    std::vector<uint64_t> summaryLines;  // where each stands
    int changes = 0;                     // lines of the change list
    int missing = 0;                     // changes the list says it lacks
};

struct TDetailLine {
    enum class Kind { Value, Deleted, Added };
    Kind kind = Kind::Value;
    int loadedData = 0;  // Value, Deleted
    int data = 0;        // Value, Added
    int channel = 0;     // Value
    std::string_view before, after;  // Value: the texts
    std::string_view line;           // Deleted, Added: the values joined by commas
    uint64_t at = 0;                 // its line in the record
};

// The counts of the last line.
struct TDetailCounts {
    int64_t values = 0, deleted = 0, added = 0;
};

class CorrectionRecordReader {
public:
    // Reads the head; throws CorrectionRecordError for a file that cannot
    // be read or is no correction record.
    explicit CorrectionRecordReader(const std::string& path);
    const TRecordHead& Head() const { return head_; }
    // The next detail line; false at the last line (its counts in Counts)
    // or at the end of the file (Ended false: the record is cut short). The
    // views live until the next call. Throws CorrectionRecordError for a
    // line it cannot read.
    bool Next(TDetailLine& line);
    bool Ended() const { return ended_; }
    const TDetailCounts& Counts() const { return counts_; }

private:
    bool Read();
    [[noreturn]] void Refuse(const std::string& why) const;
    int64_t Integer(size_t field, bool emptyIsZero = false) const;

    std::unique_ptr<CsvReader> csv_;
    std::vector<std::string_view> fields_;
    bool pending_ = false;  // fields_ hold a detail line not handed out yet
    bool ended_ = false;
    bool atEnd_ = false;
    TRecordHead head_;
    TDetailCounts counts_;
    std::string joined_;
};

}  // namespace trevalon
