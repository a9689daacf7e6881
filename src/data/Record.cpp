#include "Record.h"

#include "LineScan.h"
#include "data/FileIdentity.h"
#include "data/PosixFiles.h"
#include "data/Sha256.h"
#include "data/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <memory>
#include <optional>
#include <thread>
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
            // The bytes are rewritten where they lie: whoever still reads
            // them (the hash beside the reading) first has them as read.
            if (beforeRewrite) beforeRewrite();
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
    std::function<void()> beforeRewrite;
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

// Refuses a file that cannot fit in this machine's memory before reading it.
void CheckFitsMemory(const std::string& path, uint64_t size)
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0) return;
    const uint64_t memory = (static_cast<uint64_t>(info.totalram) + info.totalswap) * info.mem_unit;
    if (size > memory) ReadFailure(ErrorKind::TooBig, path, 0, size);
}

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
    if (hash) sink.beforeRewrite = [&hash] { hash->Settle(); };
    // With the identity, the SHA-256 of every byte of the file, taken from
    // the bytes where they lie on a thread beside, kept with the rows.
    std::unique_ptr<TSha256Beside> sha;
    if (identity) sha = std::make_unique<TSha256Beside>();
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
                if (sha) sha->Protect(block.get() + lineStart, carry);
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
                if (sha) sha->Protect(block.get(), filled);  // the block may move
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
            if (sha) sha->AddStable(piece, static_cast<size_t>(r));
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
        if (sha) sha->Protect(block.get() + filled, block.size() - filled);
        block.Resize(filled);
        rows.AdoptBlock(std::move(block));
    }
    // The identity is of the whole file: the bytes after a byte 26 too.
    if (hash && stopped) {
        std::vector<char> rest(kReadPiece);
        for (;;) {
            const ssize_t r = ::read(fd.get(), rest.data(), rest.size());
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) system(errno);
            if (r == 0) break;
            hash->Add(rest.data(), static_cast<size_t>(r));
            hash->Settle();
            if (sha) sha->AddCopy(rest.data(), static_cast<size_t>(r));
            done += static_cast<uint64_t>(r);
            if (done > total) ReadFailure(ErrorKind::Changed, path);
        }
        if (done != total) ReadFailure(ErrorKind::Changed, path);
    }

    struct stat after {};
    if (::fstat(fd.get(), &after) != 0) system(errno);
    if (!SameFile(st, after) || (!stopped && done != total)) ReadFailure(ErrorKind::Changed, path);
    if (sink.Lines() < TMeasureSet::kHeaderRows)
        ReadFailure(ErrorKind::MissingHeaders, path, 0, sink.Lines());
    if (identity) *identity = IdentityOf(st, hash->Value());
    if (sha) {
        if (block.get()) sha->Protect(block.get(), block.size());  // a block no row keeps goes now
        rows.KeepLoadedHash(std::move(sha));
    }
    return {ReadStatus::Done, sink.Report()};
}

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
    case K::System: reason = SystemReason(f.err); break;
    case K::NotRegular: reason = NotRegularReason(static_cast<mode_t>(f.mode)); break;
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

}  // namespace trevalon
