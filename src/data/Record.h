#pragma once
// The measurement record file: four header lines, then one line per data,
// fields separated by commas, Shift-JIS bytes passed through untouched.

#include "MeasureSet.h"
#include "data/FileIdentity.h"
#include "data/SystemErrors.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

// A record that cannot be read or written: what went wrong, the file, the
// system's error number and the line, so that a command line can tell the
// kinds apart (an exit code each); what() is the Japanese message the
// windows show, worded from those facts (RecordErrorText).
class RecordError : public std::runtime_error {
public:
    enum class Kind {
        System,           // the system refused (err: its error number)
        NotRegular,       // not a regular file (mode: its type bits)
        Changed,          // the file changed while it was read
        TooBig,           // larger than this machine's memory (count: its size)
        NoMemory,         // memory ran out while it was read
        TooManyChannels,  // line 1 has more fields than a record may (count: how many, or at least)
        LineTooLong,      // a line longer than a row may be (line)
        TooManyData,      // more data than a record may have (count: the most)
        MissingHeaders,   // fewer than the four header lines (count: the lines there are)
        Unreadable,       // anything else that stops the reading (detail: what)
        Worded,           // a message worded where it arose (the writer's)
    };
    struct Facts {
        Kind kind = Kind::Unreadable;
        std::string path;
        int err = 0;        // errno, 0: none
        uint64_t line = 0;  // the line (of the file, from 1) being read; 0: none
        uint64_t count = 0;
        bool atLeast = false;  // count is only a lower bound
        unsigned mode = 0;
        std::string detail;
    };
    explicit RecordError(Facts facts);
    // A message worded by its maker (Kind::Worded).
    explicit RecordError(const std::string& worded);

    const Facts& facts() const { return facts_; }
    Kind kind() const { return facts_.kind; }

private:
    Facts facts_;
};

// The Japanese message of a read error (what RecordError::what() says).
std::string RecordErrorText(const RecordError::Facts& facts);

// The fields of one line: the texts between the commas. The line feed, if
// any, ends the last field. Always at least one field.
std::vector<std::string_view> SplitFields(std::string_view line);

// Called now and then while reading with the bytes read and the file size;
// returning false cancels the read.
using ReadProgress = std::function<bool(uint64_t done, uint64_t total)>;

enum class ReadStatus { Done, Cancelled };

// What the reader did to the file's lines beside taking them: each with how
// often and the first line (of the file, from 1; data k is line k + 4) it
// happened on.
struct TReadReport {
    struct Tally {
        uint64_t count = 0;
        uint64_t firstLine = 0;  // 0: never
        void Add(uint64_t line, uint64_t n = 1)
        {
            if (count == 0) firstLine = line;
            count += n;
        }
        bool operator==(const Tally&) const = default;
    };
    Tally longLines;   // lines with fields beyond the channel count, which are dropped
    Tally shortLines;  // lines with fewer fields, the rest carried over (line 3: empty)
    Tally innerCrs;    // CR bytes removed other than those ending a line
    // A byte 26 ends the text: the bytes after it, and the line it stands in.
    uint64_t bytesAfterEnd = 0;
    uint64_t endLine = 0;  // 0: no byte 26
    bool Clean() const
    {
        return longLines.count == 0 && shortLines.count == 0 && innerCrs.count == 0 && endLine == 0;
    }
    bool operator==(const TReadReport&) const = default;
};

// How a read ended, and what it did.
struct TReadResult {
    ReadStatus status = ReadStatus::Done;
    TReadReport report;
    bool operator==(ReadStatus s) const { return status == s; }
};

// Reads the record at path into fresh (a data set that holds no record yet:
// the caller swaps it in on success). Lines of any length are read whole.
// Throws RecordError for a file that cannot be read, has fewer than four
// lines or more than 100 channels.
// With identity, the file's identity (its content hash included) is given.
TReadResult ReadRecord(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress = {},
                      TFileIdentity* identity = nullptr);

namespace detail {
// ReadRecord with the size of its read blocks chosen, so tests can put
// block boundaries anywhere in a small file.
TReadResult ReadRecordInBlocks(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress,
                              size_t blockBytes, TFileIdentity* identity = nullptr);
}  // namespace detail

// The path WriteRecord writes to: ".csv" is appended when the name has no
// full stop after its last folder separator.
std::string RecordPath(const std::string& path);

// Writes the data set (headers from the header records, then every data
// line), every line ending in CR LF, to RecordPath(path) as SaveSafely
// does (data/SafeSave.h): a failure leaves any previous file untouched.
// Returns the path written; throws RecordError naming the path and the
// reason.
// With written, the identity of the file written.
std::string WriteRecord(const std::string& path, const TMeasureSet& set, TFileIdentity* written = nullptr);
// How many bytes WriteRecord writes, and their SHA-256 (64 lowercase hex
// digits), from the data set alone: the hash can be taken on a thread of
// its own while the file is written.
uint64_t RecordSize(const TMeasureSet& set);
std::string RecordSha256(const TMeasureSet& set);

// Why a typed cell text cannot be stored in a record (a comma, CR, LF or
// byte 26 would change the fields or lines), or the empty text when it can.
std::string CellTextProblem(std::string_view text);

}  // namespace trevalon
