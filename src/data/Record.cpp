#include "Record.h"

#include "LineScan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace trevalon {

namespace {

constexpr size_t kBlock = 64u << 20;
constexpr size_t kReadPiece = 8u << 20;
constexpr char kEndOfFile = 26;

std::string Reason(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return "アクセス権がありません";
    case ENOENT: return "ファイルまたはフォルダがありません";
    case ENOSPC: return "ディスクの空き容量が足りません";
    case EDQUOT: return "ディスクの割り当て量を超えました";
    case EISDIR: return "フォルダです";
    case EROFS: return "読み取り専用の場所です";
    case ENOTDIR: return "途中のパスがフォルダではありません";
    case EIO: return "入出力エラーが起きました";
    default: return std::strerror(err);
    }
}

[[noreturn]] void ReadFailure(const std::string& path, const std::string& reason)
{
    throw RecordError("'" + path + "' を読み込めません: " + reason);
}

[[noreturn]] void WriteFailure(const std::string& path, const std::string& reason)
{
    throw RecordError("'" + path + "' に書き込めません: " + reason);
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Turns lines into header records and data rows, with the field carry-over
// of short lines.
class LineSink {
public:
    LineSink(const std::string& path, TMeasureSet& set) : path_(path), set_(set) {}

    // One line without its line feed, as the block scanner saw it. inPlace:
    // the bytes live in a block that the row store will keep.
    void Line(const char* p, size_t len, const LineScan& scan, bool inPlace)
    {
        if (len > 0 && p[len - 1] == '\r') --len;
        ++lines_;
        if (lines_ <= TMeasureSet::kHeaderRows) {
            HeaderLine(WithoutCr(p, len));
            return;
        }
        if (scan.innerCr) {
            const std::string_view clean = WithoutCr(p, len);
            DataLine(clean.data(), clean.size(), false, ScanLine(clean.data(), clean.size(), limit_));
            return;
        }
        DataLine(p, len, inPlace, scan);
    }

    static void OnLine(void* self, const char* begin, const char* end, const LineScan& scan)
    {
        static_cast<LineSink*>(self)->Line(begin, static_cast<size_t>(end - begin), scan, true);
    }

    // The last bytes of a file without a line end: a line unless nothing
    // is left of them once CRs are gone.
    void LastLine(const char* p, size_t len, bool inPlace)
    {
        if (std::any_of(p, p + len, [](char c) { return c != '\r'; })) Line(p, len, ScanLine(p, len, limit_), inPlace);
    }

    int Lines() const { return lines_; }
    const int* Limit() const { return &limit_; }
    bool TookRef() const { return tookRef_; }
    void ResetTookRef() { tookRef_ = false; }

private:
    // The line with every CR removed (a view of the line when it has none).
    std::string_view WithoutCr(const char* p, size_t len)
    {
        if (!std::memchr(p, '\r', len)) return {p, len};
        clean_.clear();
        std::copy_if(p, p + len, std::back_inserter(clean_), [](char c) { return c != '\r'; });
        return clean_;
    }

    void HeaderLine(std::string_view line)
    {
        const std::vector<std::string_view> fields = SplitFields(line);
        if (lines_ == 1) {
            if (fields.size() > static_cast<size_t>(kMaxChannels)) {
                ReadFailure(path_, "チャンネル数が" + std::to_string(fields.size()) + "あり、上限の" +
                                       std::to_string(kMaxChannels) + "を超えています");
            }
            set_.SetChannelCount(static_cast<int>(fields.size()));
            limit_ = set_.ChannelCount();
        }
        const size_t channels = static_cast<size_t>(set_.ChannelCount());
        if (list_.size() < fields.size()) list_.resize(fields.size());
        if (lines_ == 3) std::fill_n(list_.begin(), channels, std::string());
        std::copy(fields.begin(), fields.end(), list_.begin());
        set_.SetHeaderRow(lines_ - 1, std::vector<std::string>(list_.begin(), list_.begin() + channels));
        if (lines_ == TMeasureSet::kHeaderRows) {
            for (int c = 1; c <= set_.ChannelCount(); ++c) {
                set_.Header(c).Fill(set_.Cell(c, 0), set_.Cell(c, 1), set_.Cell(c, 2), set_.Cell(c, 3));
            }
            for (size_t c = 0; c < channels; ++c) {
                if (c > 0) unitLine_ += ',';
                unitLine_ += list_[c];
            }
            prev_ = unitLine_;
        }
    }

    void DataLine(const char* p, size_t len, bool inPlace, const LineScan& scan)
    {
        const int channels = set_.ChannelCount();
        if (set_.DataCount() == INT32_MAX) ReadFailure(path_, "データ行が多すぎます");
        RowStore& rows = set_.Rows();
        if (scan.cut) {
            len = static_cast<size_t>(scan.cut - p);  // fields beyond the last channel are dropped
        } else {
            const int have = static_cast<int>(scan.commas) + 1;
            if (have < channels) {
                const char* from = FindComma(prev_.data(), prev_.size(), have);
                joined_.assign(p, len);
                joined_.append(from, static_cast<size_t>(prev_.data() + prev_.size() - from));
                p = joined_.data();
                len = joined_.size();
                inPlace = false;
            }
        }
        if (inPlace) {
            rows.AppendRef(p, len);
            tookRef_ = true;
        } else {
            rows.AppendCopy(std::string_view(p, len));
        }
        prev_ = rows.Row(rows.size() - 1);
    }

    const std::string& path_;
    TMeasureSet& set_;
    int lines_ = 0;
    int limit_ = 0;  // commas that end the fields kept: the channel count
    std::vector<std::string> list_;
    std::string unitLine_;
    std::string_view prev_;
    std::string clean_;
    std::string joined_;
    bool tookRef_ = false;
};

}  // namespace

std::vector<std::string_view> SplitFields(std::string_view line)
{
    if (const size_t lf = line.find('\n'); lf != std::string_view::npos) line = line.substr(0, lf);
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) break;
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

ReadStatus ReadRecord(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress)
{
    return detail::ReadRecordInBlocks(path, fresh, progress, kBlock);
}

ReadStatus detail::ReadRecordInBlocks(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress,
                                      size_t blockBytes)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) ReadFailure(path, Reason(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) ReadFailure(path, Reason(errno));
    if (S_ISDIR(st.st_mode)) ReadFailure(path, Reason(EISDIR));
    const uint64_t total = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;

    LineSink sink(path, fresh);
    uint64_t done = 0;
    bool eof = false;
    Bytes block;
    const char* carry = nullptr;
    size_t carryLen = 0;
    bool reserved = false;

    while (!eof) {
        const uint64_t left = total > done ? total - done : 0;
        const size_t want = static_cast<size_t>(std::min<uint64_t>(blockBytes, left + 1));
        const size_t cap = std::max(carryLen + std::max<size_t>(want, 1), carryLen * 2);
        Bytes next = AllocateBytes(cap);
        if (carryLen) std::memcpy(next.get(), carry, carryLen);
        block = std::move(next);  // the previous block is freed here unless adopted
        size_t filled = carryLen;

        while (filled < cap) {
            // Reads of at most 8 MB, so progress is told often enough for a
            // window to stay alive even on a slow disk.
            const ssize_t r = ::read(fd.get(), block.get() + filled, std::min(cap - filled, kReadPiece));
            if (r < 0) {
                if (errno == EINTR) continue;
                ReadFailure(path, Reason(errno));
            }
            if (r == 0) {
                eof = true;
                break;
            }
            done += static_cast<uint64_t>(r);
            filled += static_cast<size_t>(r);
            if (progress && !progress(done, total)) return ReadStatus::Cancelled;
        }

        const char* p = block.get();
        const char* end = p + filled;
        sink.ResetTookRef();
        const char* stop = end;
        p = ScanLines(p, end, sink.Limit(), &LineSink::OnLine, &sink, &stop);
        if (stop != end) {  // byte 26: nothing after it is read
            end = stop;
            eof = true;
        }
        if (eof) {
            sink.LastLine(p, static_cast<size_t>(end - p), true);
            p = end;
        }
        if (!reserved && fresh.DataCount() > 0 && done > 0) {
            // Guess the line count from the first block so the row index
            // does not grow by doubling.
            const double perLine = static_cast<double>(p - block.get()) / (fresh.DataCount() + 4);
            fresh.Rows().Reserve(static_cast<size_t>(static_cast<double>(total) / perLine * 1.02) + 16);
            reserved = true;
        }
        carry = p;
        carryLen = static_cast<size_t>(end - p);
        if (sink.TookRef()) {
            fresh.Rows().AdoptBlock(std::move(block));
        } else if (carryLen == 0) {
            block.reset();
        }
        if (progress && !progress(done, total)) return ReadStatus::Cancelled;
    }

    if (sink.Lines() < TMeasureSet::kHeaderRows)
        ReadFailure(path, "ヘッダの4行がそろっていません（" + std::to_string(sink.Lines()) + "行しかありません）");
    return ReadStatus::Done;
}

std::string RecordPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.find('.', nameStart) == std::string::npos ? path + ".csv" : path;
}

namespace {

class TempFile {
public:
    TempFile(const std::string& target) : target_(target)
    {
        const size_t slash = target.rfind('/');
        const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
        const std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
        path_ = dir + "." + name + ".XXXXXX";
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        if (fd_ < 0) WriteFailure(target_, Reason(errno));
    }
    ~TempFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void Write(const char* p, size_t len)
    {
        while (len > 0) {
            const ssize_t w = ::write(fd_, p, len);
            if (w < 0) {
                if (errno == EINTR) continue;
                WriteFailure(target_, Reason(errno));
            }
            p += w;
            len -= static_cast<size_t>(w);
        }
    }

    // Flushes, gives the file the target's permissions and renames it over
    // the target.
    void Commit()
    {
        struct stat st {};
        mode_t mode;
        if (::stat(target_.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd_, mode) != 0 || ::fsync(fd_) != 0) WriteFailure(target_, Reason(errno));
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) WriteFailure(target_, Reason(errno));
        if (::rename(path_.c_str(), target_.c_str()) != 0) WriteFailure(target_, Reason(errno));
        committed_ = true;
    }

private:
    std::string target_;
    std::string path_;
    int fd_ = -1;
    bool committed_ = false;
};

class LineWriter {
public:
    explicit LineWriter(TempFile& file) : file_(file) { buf_.reserve(kFlushAt + 4096); }
    void Add(std::string_view bytes)
    {
        if (bytes.size() >= kFlushAt) {
            Flush();
            file_.Write(bytes.data(), bytes.size());
            return;
        }
        buf_.append(bytes);
        if (buf_.size() >= kFlushAt) Flush();
    }
    void Flush()
    {
        file_.Write(buf_.data(), buf_.size());
        buf_.clear();
    }

private:
    static constexpr size_t kFlushAt = 4u << 20;
    TempFile& file_;
    std::string buf_;
};

}  // namespace

std::string WriteRecord(const std::string& path, const TMeasureSet& set)
{
    const std::string target = RecordPath(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) WriteFailure(target, Reason(EISDIR));

    TempFile file(target);
    LineWriter out(file);
    const int channels = set.ChannelCount();
    using Field = std::string TChannelHeader::*;
    for (Field field : {&TChannelHeader::numberText, &TChannelHeader::nameText, &TChannelHeader::thirdText,
                        &TChannelHeader::unitText}) {
        for (int c = 1; c <= channels; ++c) {
            if (c > 1) out.Add(",");
            out.Add(set.Header(c).*field);
        }
        out.Add("\r\n");
    }
    for (int k = 1; k <= set.DataCount(); ++k) {
        out.Add(set.DataLine(k));
        out.Add("\r\n");
    }
    out.Flush();
    file.Commit();
    return target;
}

std::string CellTextProblem(std::string_view text)
{
    if (text.find(',') != std::string_view::npos)
        return "カンマ（,）を含む値は保存するとデータの区切りが変わるため入力できません";
    if (text.find_first_of("\r\n") != std::string_view::npos) return "改行を含む値は入力できません";
    if (text.find(kEndOfFile) != std::string_view::npos)
        return "制御文字（Ctrl-Z）を含む値は入力できません";
    return {};
}

}  // namespace trevalon
