#pragma once
// Comma-separated lines as spreadsheets and CSV readers take them. A field
// is quoted when it holds a comma, a double quote (doubled inside), a CR
// or an LF, or starts or ends with a space or a tab; bytes pass through as
// they are (no second byte of a Shift-JIS character is any of those).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

bool CsvNeedsQuotes(std::string_view field);
// Appends the field to out, quoted where it must be.
void AppendCsvField(std::string& out, std::string_view field);

// A CSV file that cannot be read: err is the errno (0 for what it holds),
// line the line it stopped at (0: none yet).
class CsvError : public std::runtime_error {
public:
    CsvError(const std::string& what, int err, uint64_t line) : std::runtime_error(what), err_(err), line_(line) {}
    int err() const { return err_; }
    uint64_t line() const { return line_; }

private:
    int err_;
    uint64_t line_;
};

// The lines of a regular file one at a time, read in blocks: memory holds
// a block and the longest line, never the file.
class CsvReader {
public:
    static constexpr size_t kMaxLine = size_t{1} << 30;

    // Throws CsvError (with errno) when the file cannot be opened or is no
    // regular file.
    explicit CsvReader(const std::string& path);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // The next line's fields, quotes taken off (an empty line gives one
    // empty field); false after the last line. The views live until the
    // next call. Throws CsvError for a read that fails or a line longer
    // than kMaxLine.
    bool Next(std::vector<std::string_view>& fields);
    // The line Next gave last, counted from 1.
    uint64_t Line() const { return line_; }

private:
    // Moves the bytes from `keep` on to the front and reads more behind
    // them; false at the end of the file.
    bool Fill(size_t keep);

    int fd_ = -1;
    std::vector<char> buf_;
    size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    uint64_t line_ = 0;
};

}  // namespace trevalon
