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

// A record that cannot be read or written; the message names the file and
// the reason (UTF-8).
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fields of one line: the texts between the commas. The line feed, if
// any, ends the last field. Always at least one field.
std::vector<std::string_view> SplitFields(std::string_view line);

// Called now and then while reading with the bytes read and the file size;
// returning false cancels the read.
using ReadProgress = std::function<bool(uint64_t done, uint64_t total)>;

enum class ReadStatus { Done, Cancelled };

// Reads the record at path into fresh (a data set that holds no record yet:
// the caller swaps it in on success). Lines of any length are read whole.
// Throws RecordError for a file that cannot be read, has fewer than four
// lines or more than 100 channels.
// With identity, the file's identity (its content hash included) is given.
ReadStatus ReadRecord(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress = {},
                      TFileIdentity* identity = nullptr);

namespace detail {
// ReadRecord with the size of its read blocks chosen, so tests can put
// block boundaries anywhere in a small file.
ReadStatus ReadRecordInBlocks(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress,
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

// Why a typed cell text cannot be stored in a record (a comma, CR, LF or
// byte 26 would change the fields or lines), or the empty text when it can.
std::string CellTextProblem(std::string_view text);

}  // namespace trevalon
