#include "Csv.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trevalon {

namespace {

constexpr size_t kBlock = size_t{4} << 20;

bool Blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool CsvNeedsQuotes(std::string_view field)
{
    if (field.empty()) return false;
    if (Blank(field.front()) || Blank(field.back())) return true;
    return field.find_first_of(",\"\r\n") != std::string_view::npos;
}

void AppendCsvField(std::string& out, std::string_view field)
{
    if (!CsvNeedsQuotes(field)) {
        out.append(field);
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

CsvReader::CsvReader(const std::string& path)
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) throw CsvError(path, errno, 0);
    struct stat st {};
    const int err = ::fstat(fd_, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? (S_ISDIR(st.st_mode) ? EISDIR : ENXIO) : 0;
    if (err) {
        ::close(fd_);
        throw CsvError(path, err, 0);
    }
    buf_.resize(kBlock);
}

CsvReader::~CsvReader() { ::close(fd_); }

bool CsvReader::Fill(size_t keep)
{
    // What is kept moves to the front; the buffer grows when it is full of it.
    const size_t kept = end_ - keep;
    if (keep > 0) std::memmove(buf_.data(), buf_.data() + keep, kept);
    begin_ -= keep;
    end_ = kept;
    if (eof_) return false;
    if (end_ == buf_.size()) {
        if (buf_.size() >= kMaxLine) throw CsvError("line too long", 0, line_ + 1);
        buf_.resize(std::min(buf_.size() * 2, kMaxLine));
    }
    for (;;) {
        const ssize_t r = ::read(fd_, buf_.data() + end_, buf_.size() - end_);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) throw CsvError("read", errno, line_ + 1);
        if (r == 0) eof_ = true;
        end_ += static_cast<size_t>(r);
        return r > 0;
    }
}

bool CsvReader::Next(std::vector<std::string_view>& fields)
{
    fields.clear();
    // Most lines hold no quote: the next LF ends them, commas part them.
    for (;;) {
        const char* b = buf_.data() + begin_;
        const char* lf = static_cast<const char*>(std::memchr(b, '\n', end_ - begin_));
        if (lf) {
            if (std::memchr(b, '"', static_cast<size_t>(lf - b))) break;
            ++line_;
            const char* e = lf > b && lf[-1] == '\r' ? lf - 1 : lf;
            for (;;) {
                const char* comma = static_cast<const char*>(std::memchr(b, ',', static_cast<size_t>(e - b)));
                fields.emplace_back(b, static_cast<size_t>((comma ? comma : e) - b));
                if (!comma) break;
                b = comma + 1;
            }
            begin_ = static_cast<size_t>(lf - buf_.data()) + 1;
            return true;
        }
        if (eof_ || !Fill(begin_)) break;
    }
    // Where the line ends: the first LF outside quotes (a quote opens
    // them only at the start of a field, as the fields are read below).
    enum class State { Start, Plain, Quoted, QuoteSeen } state = State::Start;
    size_t at = begin_;
    for (;;) {
        for (; at < end_; ++at) {
            const char c = buf_[at];
            if (state == State::Quoted) {
                if (c == '"') state = State::QuoteSeen;
                continue;
            }
            if (c == '"' && state != State::Plain) {  // opening, or doubled inside
                state = State::Quoted;
                continue;
            }
            if (c == '\n') break;
            state = c == ',' ? State::Start : State::Plain;
        }
        if (at < end_) break;
        const size_t from = begin_;
        const bool more = Fill(from);  // moves what is kept to the front
        at -= from;
        if (!more) break;
    }
    if (at >= end_ && begin_ == end_) return false;
    ++line_;
    const size_t stop = at;  // the LF, or the end of the file
    size_t last = stop;
    if (last > begin_ && buf_[last - 1] == '\r') --last;
    // The fields, quotes taken off in place (the text only gets shorter).
    char* p = buf_.data() + begin_;
    char* const lineEnd = buf_.data() + last;
    for (;;) {
        char* field = p;
        char* out = p;
        if (p < lineEnd && *p == '"') {
            ++p;
            for (; p < lineEnd; ++p) {
                if (*p == '"') {
                    if (p + 1 < lineEnd && p[1] == '"') {
                        *out++ = '"';
                        ++p;
                        continue;
                    }
                    ++p;
                    break;
                }
                *out++ = *p;
            }
        }
        // Unquoted text, or what follows a closing quote up to the comma.
        for (; p < lineEnd && *p != ','; ++p) *out++ = *p;
        fields.emplace_back(field, static_cast<size_t>(out - field));
        if (p >= lineEnd) break;
        ++p;  // the comma
    }
    begin_ = stop < end_ ? stop + 1 : end_;
    return true;
}

}  // namespace trevalon
