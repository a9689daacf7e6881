#include "Record.h"

#include "LineScan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <random>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#include <utility>
#include <xxhash.h>

namespace trevalon {

namespace {

constexpr size_t kBlock = 64u << 20;
constexpr size_t kReadPiece = 8u << 20;
constexpr char kEndOfFile = 26;
constexpr uint64_t kMaxData = static_cast<uint64_t>(RowStore::kMaxRows) - TMeasureSet::kHeaderRows;

std::string Reason(int err)
{
    switch (err) {
    case EACCES:
    case EPERM: return "アクセス権がありません";
    case ENOENT: return "ファイルまたはフォルダがありません";
    case ENOSPC: return "ディスクの空き容量が足りません";
    case EDQUOT: return "ディスクの割り当て量を超えました";
    case EFBIG: return "ファイルの大きさの上限を超えました";
    case EISDIR: return "フォルダです";
    case EROFS: return "読み取り専用の場所です";
    case ENOTDIR: return "途中のパスがフォルダではありません";
    case ENAMETOOLONG: return "名前が長すぎます";
    case ELOOP: return "シンボリックリンクが多すぎるか循環しています";
    case ENXIO: return "ファイルではありません（相手のいないソケットなど）";
    case ETXTBSY: return "実行中のプログラムのファイルです";
    case EMFILE:
    case ENFILE: return "開いているファイルが多すぎます";
    case ENOMEM: return "メモリが足りません";
    case EIO: return "入出力エラーが起きました";
    default: return "システムエラー " + std::to_string(err) + "（" + std::strerror(err) + "）";
    }
}

// Why a file of this kind is not read or written.
std::string NotRegular(mode_t mode)
{
    if (S_ISDIR(mode)) return Reason(EISDIR);
    if (S_ISFIFO(mode)) return "名前付きパイプです（通常のファイルだけを扱います）";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "デバイスです（通常のファイルだけを扱います）";
    if (S_ISSOCK(mode)) return "ソケットです（通常のファイルだけを扱います）";
    return "通常のファイルではありません";
}

const char* const kChanged = "読み込みの途中でファイルが変更されました。書き込みが終わってから読み込み直してください";
const char* const kNoMemory = "メモリが足りません";

using ErrorKind = RecordError::Kind;

[[noreturn]] void ReadFailure(RecordError::Facts facts) { throw RecordError(std::move(facts)); }

[[noreturn]] void ReadFailure(ErrorKind kind, const std::string& path, uint64_t line = 0, uint64_t count = 0)
{
    RecordError::Facts facts;
    facts.kind = kind;
    facts.path = path;
    facts.line = line;
    facts.count = count;
    ReadFailure(std::move(facts));
}

[[noreturn]] void WriteFailure(const std::string& path, const std::string& reason)
{
    throw RecordError("'" + path + "' に書き込めません: " + reason);
}

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void Reset(int fd)
    {
        Close();
        fd_ = fd;
    }
    // Closes now, returning close's errno (0 on success).
    int Close()
    {
        const int fd = fd_;
        fd_ = -1;
        return fd >= 0 && ::close(fd) != 0 ? errno : 0;
    }

private:
    int fd_;
};

// Turns lines into the table's rows, with the field carry-over of short
// lines, and fills the header records.
class LineSink {
public:
    LineSink(const std::string& path, TMeasureSet& set) : path_(path), set_(set), rows_(set.Rows()) {}

    // One line without its line feed, as the block scanner saw it; its bytes
    // lie in a block that the row store will keep, and may be changed.
    void Line(char* p, size_t len, LineScan scan)
    {
        if (len > 0 && p[len - 1] == '\r') --len;
        if (scan.innerCr) {
            const size_t kept = static_cast<size_t>(std::remove(p, p + len, '\r') - p);
            report_.innerCrs.Add(lines_ + 1, len - kept);
            len = kept;
            scan = ScanLine(p, len, limit_);
        }
        ++lines_;
        if (lines_ == 1) {
            FirstLine(p, len, scan);
            return;
        }
        if (lines_ > kMaxData + TMeasureSet::kHeaderRows)
            ReadFailure(ErrorKind::TooManyData, path_, lines_, kMaxData);
        const int channels = set_.ChannelCount();
        size_t kept = len;
        int have = channels;
        if (scan.cut) {
            kept = static_cast<size_t>(scan.cut - p);  // fields beyond the last channel are dropped
            report_.longLines.Add(lines_);
        } else {
            have = static_cast<int>(scan.commas) + 1;
        }
        CheckRowLength(kept);
        if (have >= channels) {
            rows_.AppendRef(p, kept);
        } else {
            // Line 3 starts from empty texts, every other line from the one before.
            report_.shortLines.Add(lines_);
            rows_.AppendShort(p, kept, have, channels, lines_ == 3 ? -1 : rows_.size() - 1);
        }
        if (lines_ == TMeasureSet::kHeaderRows) FillHeaders();
    }

    static void OnLine(void* self, const char* begin, const char* end, const LineScan& scan)
    {
        static_cast<LineSink*>(self)->Line(const_cast<char*>(begin), static_cast<size_t>(end - begin), scan);
    }

    // The last bytes of a file without a line end: a line unless nothing
    // is left of them once CRs are gone.
    void LastLine(char* p, size_t len)
    {
        if (std::any_of(p, p + len, [](char c) { return c != '\r'; })) {
            Line(p, len, ScanLine(p, len, limit_));
        } else if (len > 0) {
            report_.innerCrs.Add(lines_ + 1, len);  // CRs alone after the last line end
        }
    }

    // Refuses a first line that already has more fields than a record may
    // have before its end has been read.
    void FirstLineCommas(uint64_t commas) const
    {
        if (lines_ == 0 && commas >= static_cast<uint64_t>(kMaxChannels)) TooManyChannels(commas + 1, false);
    }

    uint64_t Lines() const { return lines_; }
    const int* Limit() const { return &limit_; }
    TReadReport& Report() { return report_; }

private:
    void FirstLine(char* p, size_t len, const LineScan& scan)
    {
        if (scan.commas >= static_cast<size_t>(kMaxChannels)) TooManyChannels(scan.commas + 1, true);
        CheckRowLength(len);
        const int channels = static_cast<int>(scan.commas) + 1;
        set_.SetChannelCount(channels);
        limit_ = channels;
        rows_.Resize(0, channels);
        rows_.AppendRef(p, len);
    }

    void FillHeaders()
    {
        for (int c = 1; c <= set_.ChannelCount(); ++c) {
            set_.Header(c).Fill(rows_.Field(0, c - 1), rows_.Field(1, c - 1), rows_.Field(2, c - 1),
                                rows_.Field(3, c - 1));
        }
    }

    [[noreturn]] void TooManyChannels(uint64_t fields, bool exact) const
    {
        RecordError::Facts facts;
        facts.kind = ErrorKind::TooManyChannels;
        facts.path = path_;
        facts.line = 1;
        facts.count = fields;
        facts.atLeast = !exact;
        ReadFailure(std::move(facts));
    }

    void CheckRowLength(size_t len) const
    {
        if (len > RowStore::kMaxRowBytes) ReadFailure(ErrorKind::LineTooLong, path_, lines_);
    }

    const std::string& path_;
    TMeasureSet& set_;
    RowStore& rows_;
    uint64_t lines_ = 0;
    int limit_ = 0;  // commas that end the fields kept: the channel count
    TReadReport report_;
};

bool HasLineEndOrStop(const char* p, size_t len)
{
    return std::memchr(p, '\n', len) || std::memchr(p, kEndOfFile, len);
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// Refuses a file that cannot fit in this machine's memory before reading it.
void CheckFitsMemory(const std::string& path, uint64_t size)
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return;
    const uint64_t memory = (static_cast<uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
    if (size > memory) ReadFailure(ErrorKind::TooBig, path, 0, size);
}

// The hash of the bytes that pass, as one stream.
class ContentHash {
public:
    ContentHash() : state_(XXH3_createState())
    {
        if (!state_) throw std::bad_alloc();
        XXH3_64bits_reset(state_);
    }
    ~ContentHash() { XXH3_freeState(state_); }
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;
    void Add(const char* p, size_t len) { XXH3_64bits_update(state_, p, len); }
    uint64_t Value() const { return XXH3_64bits_digest(state_); }

private:
    XXH3_state_t* state_;
};

// The hash of what is read, taken on a thread of its own for a big file, so
// that it costs the reading no time on a machine with a core to spare. The
// bytes given must stay where they are until Settle (or the end).
class HashBehind {
public:
    explicit HashBehind(bool apart)
    {
        if (apart) worker_ = std::thread([this] { Work(); });
    }
    ~HashBehind()
    {
        if (!worker_.joinable()) return;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            quit_ = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    HashBehind(const HashBehind&) = delete;
    HashBehind& operator=(const HashBehind&) = delete;

    void Add(const char* p, size_t len)
    {
        if (!worker_.joinable()) {
            hash_.Add(p, len);
            return;
        }
        {
            std::lock_guard<std::mutex> hold(mutex_);
            queue_.emplace_back(p, len);
        }
        wake_.notify_all();
    }
    // Waits until every byte given is hashed.
    void Settle()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        wake_.wait(hold, [this] { return queue_.empty() && !busy_; });
    }
    uint64_t Value()
    {
        Settle();
        return hash_.Value();
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            wake_.wait(hold, [this] { return quit_ || !queue_.empty(); });
            if (queue_.empty()) return;
            const auto [p, len] = queue_.front();
            queue_.pop_front();
            busy_ = true;
            hold.unlock();
            hash_.Add(p, len);
            hold.lock();
            busy_ = false;
            wake_.notify_all();
        }
    }

    ContentHash hash_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::pair<const char*, size_t>> queue_;
    bool busy_ = false;
    bool quit_ = false;
    std::thread worker_;
};

TFileIdentity IdentityOf(const struct stat& st, uint64_t hash)
{
    TFileIdentity id;
    id.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    id.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.device = static_cast<uint64_t>(st.st_dev);
    id.contentHash = hash;
    return id;
}

TReadResult ReadFile(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress, size_t blockBytes,
                     TFileIdentity* identity)
{
    const auto system = [&](int err, uint64_t line = 0) {
        RecordError::Facts facts;
        facts.kind = ErrorKind::System;
        facts.path = path;
        facts.err = err;
        facts.line = line;
        ReadFailure(std::move(facts));
    };
    // Not blocking in open: a named pipe with no writer would hang here.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) system(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) system(errno);
    if (!S_ISREG(st.st_mode)) {
        RecordError::Facts facts;
        facts.kind = ErrorKind::NotRegular;
        facts.path = path;
        facts.mode = static_cast<unsigned>(st.st_mode);
        ReadFailure(std::move(facts));
    }
    const uint64_t total = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    CheckFitsMemory(path, total);

    LineSink sink(path, fresh);
    RowStore& rows = fresh.Rows();
    blockBytes = std::max<size_t>(blockBytes, 1);
    Bytes block(static_cast<size_t>(std::min<uint64_t>(blockBytes, total + 1)));
    // Declared after the block: it stops reading the block's bytes before
    // the block goes.
    std::optional<HashBehind> hash;
    if (identity) hash.emplace(total >= (16u << 20));
    size_t filled = 0;     // bytes of the block read so far
    size_t lineStart = 0;  // where the line not yet ended starts
    uint64_t done = 0;
    uint64_t firstLineCommas = 0;
    uint64_t linesBefore = 0;  // lines of the blocks before this one
    bool stopped = false;      // a byte 26 ended the text

    for (bool eof = false; !eof;) {
        if (filled == block.size()) {
            const size_t carry = filled - lineStart;
            if (lineStart > 0) {
                // Rows point into this block: keep it, and go on in a new one
                // that starts with the line not yet ended.
                const size_t next = std::max(blockBytes, carry > SIZE_MAX / 2 ? SIZE_MAX : carry * 2);
                Bytes fresher(std::max(next, carry + 1));
                std::memcpy(fresher.get(), block.get() + lineStart, carry);
                if (hash) hash->Settle();  // the shrink gives back the pages of the carried bytes
                block.Resize(lineStart);
                rows.AdoptBlock(std::move(block));
                block = std::move(fresher);
                filled = carry;
                lineStart = 0;
                linesBefore = sink.Lines();
            } else {
                // One line fills the whole block and nothing points into it:
                // it grows where it is (and may move).
                if (hash) hash->Settle();
                block.Resize(block.size() > SIZE_MAX / 2 ? SIZE_MAX : std::max(block.size() * 2, blockBytes));
            }
        }
        const size_t want = std::min(block.size() - filled, kReadPiece);
        const ssize_t r = ::read(fd.get(), block.get() + filled, want);
        if (r < 0) {
            if (errno == EINTR) continue;
            system(errno, sink.Lines() + 1);
        }
        if (r == 0) {
            eof = true;
        } else {
            const char* piece = block.get() + filled;
            if (hash) hash->Add(piece, static_cast<size_t>(r));
            filled += static_cast<size_t>(r);
            done += static_cast<uint64_t>(r);
            if (done > total) ReadFailure(ErrorKind::Changed, path);  // growing while read
            if (progress && !progress(done, total)) return {ReadStatus::Cancelled, {}};
            if (!HasLineEndOrStop(piece, static_cast<size_t>(r))) {
                // The line goes on: no need to scan it again before it ends.
                firstLineCommas += CountCommas(piece, static_cast<size_t>(r));
                sink.FirstLineCommas(firstLineCommas);
                continue;
            }
        }
        char* base = block.get();
        const char* stop = base + filled;
        const char* rest = ScanLines(base + lineStart, base + filled, sink.Limit(), &LineSink::OnLine, &sink, &stop);
        lineStart = static_cast<size_t>(rest - base);
        if (stop != base + filled) {  // byte 26: nothing after it is read
            stopped = true;
            const uint64_t before = done - filled + static_cast<uint64_t>(stop - base);
            sink.Report().bytesAfterEnd = total - before - 1;
            sink.Report().endLine = sink.Lines() + 1;
            filled = static_cast<size_t>(stop - base);
            eof = true;
        }
        if (eof) {
            sink.LastLine(base + lineStart, filled - lineStart);
            lineStart = filled;
        } else {
            firstLineCommas = CountCommas(base + lineStart, filled - lineStart);
            sink.FirstLineCommas(firstLineCommas);
        }
        // Size the row index from the lines per byte so far, so it does not
        // grow step by step. Rows cannot outnumber the bytes left.
        const uint64_t consumed = done - (filled - lineStart);
        if (!eof && consumed > 0 && rows.size() > 0) {
            const double perByte = static_cast<double>(rows.size()) / static_cast<double>(consumed);
            const double guess = static_cast<double>(total) * perByte * 1.05 + 64;
            const double most = static_cast<double>(rows.size()) + static_cast<double>(total - consumed) + 1;
            try {
                rows.Reserve(static_cast<size_t>(std::min({guess, most, static_cast<double>(RowStore::kMaxRows)})));
            } catch (const std::bad_alloc&) {
                // the index grows as rows come instead
            }
        }
    }
    if (sink.Lines() > linesBefore && filled > 0) {
        if (hash) hash->Settle();
        block.Resize(filled);
        rows.AdoptBlock(std::move(block));
    }

    struct stat after {};
    if (::fstat(fd.get(), &after) != 0) system(errno);
    if (!SameFile(st, after) || (!stopped && done != total)) ReadFailure(ErrorKind::Changed, path);
    if (sink.Lines() < TMeasureSet::kHeaderRows)
        ReadFailure(ErrorKind::MissingHeaders, path, 0, sink.Lines());
    if (identity) *identity = IdentityOf(st, hash->Value());
    return {ReadStatus::Done, sink.Report()};
}

}  // namespace

std::string SystemReason(int err) { return Reason(err); }

bool FileIdentityOf(const std::string& path, TFileIdentity& identity)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    identity = IdentityOf(st, 0);
    return true;
}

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

TReadResult ReadRecord(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress,
                       TFileIdentity* identity)
{
    return detail::ReadRecordInBlocks(path, fresh, progress, kBlock, identity);
}

TReadResult detail::ReadRecordInBlocks(const std::string& path, TMeasureSet& fresh, const ReadProgress& progress,
                                       size_t blockBytes, TFileIdentity* identity)
{
    // Every failure leaves here as the reader's own error with its reason.
    try {
        return ReadFile(path, fresh, progress, blockBytes, identity);
    } catch (const RecordError&) {
        throw;
    } catch (const std::bad_alloc&) {
        ReadFailure(ErrorKind::NoMemory, path);
    } catch (const std::exception& e) {
        RecordError::Facts facts;
        facts.kind = ErrorKind::Unreadable;
        facts.path = path;
        facts.detail = e.what();
        ReadFailure(std::move(facts));
    }
}

RecordError::RecordError(Facts facts) : std::runtime_error(RecordErrorText(facts)), facts_(std::move(facts)) {}

RecordError::RecordError(const std::string& worded) : std::runtime_error(worded)
{
    facts_.kind = Kind::Worded;
    facts_.detail = worded;
}

std::string RecordErrorText(const RecordError::Facts& f)
{
    using K = RecordError::Kind;
    std::string reason;
    switch (f.kind) {
    case K::Worded: return f.detail;
    case K::System: reason = Reason(f.err); break;
    case K::NotRegular: reason = NotRegular(static_cast<mode_t>(f.mode)); break;
    case K::Changed: reason = kChanged; break;
    case K::TooBig: reason = std::string(kNoMemory) + "（ファイルがこのコンピュータのメモリより大きいです）"; break;
    case K::NoMemory: reason = kNoMemory; break;
    case K::TooManyChannels:
        reason = "チャンネル数が" + std::to_string(f.count) + (f.atLeast ? "以上" : "") + "あり、上限の" +
                 std::to_string(kMaxChannels) + "を超えています";
        break;
    case K::LineTooLong: reason = "行 " + std::to_string(f.line) + " が長すぎます（4 GiB を超えています）"; break;
    case K::TooManyData: reason = "データが多すぎます（" + std::to_string(f.count) + "データまでです）"; break;
    case K::MissingHeaders:
        reason = "ヘッダの4行がそろっていません（" + std::to_string(f.count) + "行しかありません）";
        break;
    case K::Unreadable: reason = "読み込みを続けられません（" + f.detail + "）"; break;
    }
    return "'" + f.path + "' を読み込めません: " + reason;
}

std::string RecordPath(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.find('.', nameStart) == std::string::npos ? path + ".csv" : path;
}

namespace {

// A write that failed, with its errno.
struct IoFailure {
    int err;
};

// Buffered writes to a descriptor; throws IoFailure.
class FdWriter {
public:
    FdWriter(int fd, ContentHash& hash) : fd_(fd), hash_(hash) {}
    void Add(std::string_view bytes)
    {
        if (bytes.size() >= kFlushAt) {
            Flush();
            Write(bytes.data(), bytes.size());
            return;
        }
        buf_.append(bytes);
        if (buf_.size() >= kFlushAt) Flush();
    }
    void Flush()
    {
        Write(buf_.data(), buf_.size());
        buf_.clear();
    }
    uint64_t Written() const { return written_; }

private:
    void Write(const char* p, size_t len)
    {
        while (len > 0) {
            const ssize_t w = ::write(fd_, p, len);
            if (w < 0) {
                if (errno == EINTR) continue;
                throw IoFailure{errno};
            }
            hash_.Add(p, static_cast<size_t>(w));
            p += w;
            len -= static_cast<size_t>(w);
            written_ += static_cast<uint64_t>(w);
        }
    }

    static constexpr size_t kFlushAt = 4u << 20;
    int fd_;
    ContentHash& hash_;
    std::string buf_;
    uint64_t written_ = 0;
};

using HeaderText = std::string TChannelHeader::*;
constexpr HeaderText kHeaderTexts[] = {&TChannelHeader::numberText, &TChannelHeader::nameText,
                                       &TChannelHeader::thirdText, &TChannelHeader::unitText};

// The whole record, header records then data lines, every line ending in CR
// LF; hash takes every byte written.
void WriteContent(int fd, const TMeasureSet& set, ContentHash& hash)
{
    FdWriter out(fd, hash);
    const int channels = set.ChannelCount();
    for (HeaderText text : kHeaderTexts) {
        for (int c = 1; c <= channels; ++c) {
            if (c > 1) out.Add(",");
            out.Add(set.Header(c).*text);
        }
        out.Add("\r\n");
    }
    for (int k = 1; k <= set.DataCount(); ++k) {
        set.ForEachLinePiece(k, [&](std::string_view bytes) { out.Add(bytes); });
        out.Add("\r\n");
    }
    out.Flush();
}

// Bytes WriteContent writes.
uint64_t ContentSize(const TMeasureSet& set)
{
    uint64_t size = 0;
    const int channels = set.ChannelCount();
    for (HeaderText text : kHeaderTexts) {
        for (int c = 1; c <= channels; ++c) size += (c > 1) + (set.Header(c).*text).size();
        size += 2;
    }
    for (int k = 1; k <= set.DataCount(); ++k) {
        set.ForEachLinePiece(k, [&](std::string_view bytes) { size += bytes.size(); });
        size += 2;
    }
    return size;
}

std::string FolderOf(const std::string& file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// The file a name leads to through symbolic links (the name itself when it
// is none); the file need not exist.
std::string FollowLinks(const std::string& target)
{
    std::string file = target;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return file;
        if (hops == 40) WriteFailure(target, Reason(ELOOP));
        std::string link(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(file.c_str(), link.data(), link.size());
        if (n < 0) WriteFailure(target, Reason(errno));
        link.resize(static_cast<size_t>(n));
        file = !link.empty() && link[0] == '/' ? link : FolderOf(file) + "/" + link;
    }
}

void SyncFolder(const std::string& target, const std::string& folder)
{
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) WriteFailure(target, "保存したファイルの確定に失敗しました: " + Reason(errno));
    // Some file systems cannot flush a folder and say so; there is nothing more to do there.
    if (::fsync(dir.get()) != 0 && errno != EINVAL && errno != EROFS)
        WriteFailure(target, "保存したファイルの確定に失敗しました: " + Reason(errno));
}

std::string ShortTempName(const std::string& folder)
{
    static std::mt19937_64 rng(std::random_device{}() ^ static_cast<uint64_t>(::getpid()));
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + "/.trv";
    for (int i = 0; i < 8; ++i) name += kChars[rng() % (sizeof kChars - 1)];
    return name;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes a fresh file beside the old one and renames it over it, so the old
// file stays whole until the new one is complete. The fresh file has no
// name (nothing is left if the program dies) until it is complete, where
// the file system offers such files. Returns false, having written nothing,
// when the old file's owner cannot be kept this way.
bool WriteReplacing(const std::string& target, const std::string& file, const struct stat* old,
                    const TMeasureSet& set, ContentHash& hash)
{
    const std::string folder = FolderOf(file);
    std::string named;  // the temporary's name while it has one
    Fd fd(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const bool unnamed = fd.get() >= 0;
    if (!unnamed) {
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) WriteFailure(target, Reason(errno));
        for (int tries = 0;; ++tries) {
            named = ShortTempName(folder);
            fd.Reset(::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
            if (fd.get() >= 0) break;
            const int err = errno;
            named.clear();
            if (err != EEXIST || tries == 100) WriteFailure(target, Reason(err));
        }
    }
    struct Cleanup {
        std::string& name;
        ~Cleanup()
        {
            if (!name.empty()) ::unlink(name.c_str());
        }
    } cleanup{named};

    if (old && ::fchown(fd.get(), old->st_uid, old->st_gid) != 0) {
        if (errno == EPERM) return false;
        WriteFailure(target, Reason(errno));
    }
    if (::fchmod(fd.get(), old ? old->st_mode & 07777 : NewFileMode()) != 0) WriteFailure(target, Reason(errno));
    try {
        WriteContent(fd.get(), set, hash);
    } catch (const IoFailure& f) {
        WriteFailure(target, Reason(f.err) + "（元のファイルはそのままです）");
    }
    if (::fsync(fd.get()) != 0) WriteFailure(target, Reason(errno) + "（元のファイルはそのままです）");

    if (unnamed) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
        if (!old && ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (const int err = fd.Close()) WriteFailure(target, Reason(err));
            SyncFolder(target, folder);
            return true;
        }
        // Linked in under a short name only now that it is complete, then
        // renamed over the old file.
        for (int tries = 0;; ++tries) {
            const std::string name = ShortTempName(folder);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                named = name;
                break;
            }
            if (errno != EEXIST || tries == 100) WriteFailure(target, Reason(errno) + "（元のファイルはそのままです）");
        }
    }
    if (const int err = fd.Close()) WriteFailure(target, Reason(err) + "（元のファイルはそのままです）");
    if (::rename(named.c_str(), file.c_str()) != 0) WriteFailure(target, Reason(errno) + "（元のファイルはそのままです）");
    named.clear();
    SyncFolder(target, folder);
    return true;
}

// Writes over the old file itself: its links, owner and mode stay. Space
// for the new content is claimed first, so a full disk is found before a
// byte changes; a failure after that can leave the file incomplete.
void WriteInPlace(const std::string& target, const std::string& file, const TMeasureSet& set, ContentHash& hash)
{
    Fd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) WriteFailure(target, Reason(errno));
    const uint64_t size = ContentSize(set);
    if (size > 0 && ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        WriteFailure(target, Reason(errno) + "（ファイルはそのままです）");
    const std::string incomplete = "（上書きの途中で失敗したため、ファイルの内容が不完全な可能性があります）";
    try {
        WriteContent(fd.get(), set, hash);
    } catch (const IoFailure& f) {
        WriteFailure(target, Reason(f.err) + incomplete);
    }
    if (::ftruncate(fd.get(), static_cast<off_t>(size)) != 0 || ::fsync(fd.get()) != 0)
        WriteFailure(target, Reason(errno) + incomplete);
    if (const int err = fd.Close()) WriteFailure(target, Reason(err) + incomplete);
}

// Returns the file written (the target with its links followed).
std::string Save(const std::string& target, const TMeasureSet& set, ContentHash& hash)
{
    const std::string file = FollowLinks(target);
    struct stat st {};
    const bool exists = ::stat(file.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) WriteFailure(target, Reason(errno));
    if (exists) {
        if (!S_ISREG(st.st_mode)) WriteFailure(target, NotRegular(st.st_mode));
        if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) WriteFailure(target, Reason(errno));
    }
    // A file with other names, or in a folder where no new file can be
    // made, is written where it is.
    const bool folderWritable = ::faccessat(AT_FDCWD, FolderOf(file).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    if (exists && (st.st_nlink > 1 || !folderWritable)) {
        WriteInPlace(target, file, set, hash);
        return file;
    }
    // A refusal comes before the first byte is written (and hashed).
    if (!WriteReplacing(target, file, exists ? &st : nullptr, set, hash)) WriteInPlace(target, file, set, hash);
    return file;
}

}  // namespace

std::string WriteRecord(const std::string& path, const TMeasureSet& set, TFileIdentity* written)
{
    const std::string target = RecordPath(path);
    try {
        ContentHash hash;
        const std::string file = Save(target, set, hash);
        if (written) {
            struct stat st {};
            if (::stat(file.c_str(), &st) != 0) WriteFailure(target, Reason(errno));
            *written = IdentityOf(st, hash.Value());
        }
    } catch (const RecordError&) {
        throw;
    } catch (const std::bad_alloc&) {
        WriteFailure(target, std::string(kNoMemory) + "（元のファイルはそのままです）");
    } catch (const std::exception& e) {
        WriteFailure(target, std::string("保存を続けられません（") + e.what() + "）");
    }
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
