/*
 * Encodes journal records to bytes and reads a journal file back into a TJournalInfo. On the way
 * out a payload builder makes the body and Frame puts length and checksum before it. On the way in
 * ReadFrom draws frames through Pieces, checks each, takes the first as the header and hands the
 * steps to Walk, which counts the changes still in effect at the end. Reading stops at the first
 * bad record and keeps those before it, as long as the header was good. The builders and the
 * readers must agree on each offset.
 */
#include "JournalFormat.h"

#include "data/PosixFiles.h"
#include "data/SystemErrors.h"
#include "editor/Journal.h"
#include "editor/JournalTexts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace trevalon::journal {

// The build fails if the journal's limit and the session's history bound drift apart, since the
// limit rests on that bound.
static_assert(kMaxBytes == TEditSession::kDefaultBound);

namespace {

namespace text = journal_text;

void Put64(std::string& out, uint64_t v)
{
    // Shifting out the lowest byte first gives little-endian on whatever machine: 300 is written
    // as 2C 01 and then zeros.
    for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads width bytes, at most 8, as a little-endian number. The caller must have checked that they
// are there. The cast to unsigned char keeps a byte such as 0x80 from being sign-extended over the
// higher ones.
uint64_t Get(std::string_view bytes, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return v;
}

// Reads the file in pieces, never more than it holds.
class Pieces {
public:
    Pieces(int fd, uint64_t size) : fd_(fd), left_(size) {}
    // Bytes still in the file plus those buffered but not yet handed out.
    uint64_t Left() const { return left_ + (end_ - at_); }
    // Exactly n bytes into out; false when the file ends first.
    bool Take(size_t n, std::string& out)
    {
        out.clear();
        // Comes before reserve, so a false length cannot ask for more memory than the file has
        // bytes.
        if (n > Left()) return false;
        out.reserve(n);
        while (out.size() < n) {
            // The buffer is refilled only when used up, so one Take may span several reads.
            if (at_ == end_ && !Fill()) return false;
            const size_t k = std::min(n - out.size(), end_ - at_);
            out.append(buf_ + at_, k);
            at_ += k;
        }
        return true;
    }

private:
    bool Fill()
    {
        for (;;) {
            // Asks for no more than the size given at the start, so bytes appended to the file
            // meanwhile are not read.
            const ssize_t r = ::read(fd_, buf_, static_cast<size_t>(std::min<uint64_t>(sizeof buf_, left_)));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                left_ = 0;  // shorter than it said: what is read is all there is
                return false;
            }
            at_ = 0;
            end_ = static_cast<size_t>(r);
            left_ -= static_cast<uint64_t>(r);
            return true;
        }
    }

    int fd_;
    uint64_t left_;  // not yet read from the file
    char buf_[65536];
    // The bytes of buf_ from at_ up to end_ are read but not yet taken.
    size_t at_ = 0, end_ = 0;
};

// The header's fields into info; false when it is none.
bool ReadHeader(std::string_view payload, TJournalInfo& info)
{
    // Nothing may be fetched with Get before this: 9 bytes of stamp and 48 of fixed fields make 57
    // the least a header can have.
    if (payload.size() < kStampBytes + kHeaderBytes || payload[0] != 'H') return false;
    if (Get(payload, kStampBytes, 4) != kVersion) return false;
    const uint64_t n = Get(payload, kStampBytes + 4, 4);
    // The size must fit exactly: a path of 10 bytes needs a payload of 67. With that, the offsets
    // below stay inside the payload.
    if (n == 0 || n > kMaxPathBytes || payload.size() != kStampBytes + kHeaderBytes + n) return false;
    const size_t at = kStampBytes + 8;
    info.recordPath = std::string(payload.substr(at, n));
    // The path must be absolute, and a NUL inside it would cut it short when passed to system
    // calls.
    if (info.recordPath[0] != '/' || info.recordPath.find('\0') != std::string::npos) return false;
    const size_t id = at + n;
    info.identity.size = Get(payload, id, 8);
    info.identity.modifiedNs = static_cast<int64_t>(Get(payload, id + 8, 8));
    info.identity.inode = Get(payload, id + 16, 8);
    info.identity.device = Get(payload, id + 24, 8);
    info.identity.contentHash = Get(payload, id + 32, 8);
    // The header's own time, which stands as the last time until a further record replaces it.
    info.lastTime = static_cast<int64_t>(Get(payload, 1, 8));
    return true;
}

// Follows the history the journal's changes make: how many are done at the
// end, and the time of the last of them.
class Walk {
public:
    // False for an undo or redo with nothing to take back or make again:
    // the replay stops there, and so does the count.
    bool Step(char type, int64_t time)
    {
        if (stopped_) return false;
        if (type == 'E') {
            // A new change after undos drops what could have been redone: after E, E, U the
            // position is 1, so a further E cuts the list to one, adds its time and leaves 2 done.
            times_.resize(position_);
            times_.push_back(time);
            ++position_;
        } else if (type == 'U' ? position_ == 0 : position_ == times_.size()) {
            stopped_ = true;
            return false;
        } else {
            position_ += type == 'U' ? -1 : 1;
        }
        return true;
    }
    int Done() const { return static_cast<int>(position_); }
    // 0 when no change is in effect.
    int64_t LastTime() const { return position_ ? times_[position_ - 1] : 0; }

private:
    std::vector<int64_t> times_;
    size_t position_ = 0;
    bool stopped_ = false;
};

}  // namespace

uint32_t Crc(std::string_view payload)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes at most 4 GiB a call.
    for (size_t at = 0; at < payload.size();) {
        // Pieces of at most 1 GiB fit zlib's uInt; the running value passed on makes the result
        // that of one call over the whole.
        const size_t n = std::min<size_t>(payload.size() - at, 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(payload.data() + at), static_cast<uInt>(n));
        at += n;
    }
    return static_cast<uint32_t>(crc);
}

void Frame(std::string& out, std::string_view payload)
{
    Put32(out, static_cast<uint32_t>(payload.size()));
    Put32(out, Crc(payload));
    out.append(payload);
}

std::string ChangePayload(char type, int64_t time, std::string_view op)
{
    // Type and time take the 9 bytes of kStampBytes. An undo or redo has no op and must be exactly
    // this long to be accepted by ReadFrom.
    std::string p(1, type);
    Put64(p, static_cast<uint64_t>(time));
    p.append(op);
    return p;
}

std::string ReasonPayload(int64_t time, uint32_t entry, std::string_view reason)
{
    std::string p = ChangePayload('N', time);
    Put32(p, entry);
    p.append(reason);
    return p;
}

// Expects the form ReadFrom keeps, with the time removed: type at 0, entry number at 1 to 4, text
// from 5. In the file the number starts at 9.
uint32_t ReasonEntry(std::string_view payload) { return static_cast<uint32_t>(Get(payload, 1, kReasonEntryBytes)); }

std::string_view ReasonText(std::string_view payload) { return payload.substr(1 + kReasonEntryBytes); }

std::string HeaderPayload(const std::string& recordPath, const TFileIdentity& base, int64_t time)
{
    // The order of the fields here is the one ReadHeader takes them back in.
    std::string p = ChangePayload('H', time);
    Put32(p, kVersion);
    Put32(p, static_cast<uint32_t>(recordPath.size()));
    p += recordPath;
    Put64(p, base.size);
    Put64(p, static_cast<uint64_t>(base.modifiedNs));
    Put64(p, base.inode);
    Put64(p, base.device);
    Put64(p, base.contentHash);
    return p;
}

TJournalInfo ReadFrom(int fd, const std::string& path, bool headerOnly)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw JournalError(SystemReason(errno));
    if (!S_ISREG(st.st_mode)) throw JournalError(NotRegularReason(st.st_mode));
    if (st.st_uid != ::geteuid()) throw JournalError(text::kNotOwn);
    const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    if (size > kMaxBytes) throw JournalError(text::Format(text::kTooLarge, {std::to_string(kMaxBytes)}));

    TJournalInfo info;
    info.path = path;
    Pieces in(fd, size);
    Walk walk;
    std::string head, payload;
    // Records count from 1 and the header is the first, so a damagedAt in a returned result is at
    // least 2: a bad header ends in kNotJournal.
    for (int index = 1; in.Left() > 0; ++index) {
        if (!in.Take(kFrameBytes, head)) {
            info.torn = true;
            break;
        }
        const uint64_t length = Get(head, 0, 4);
        const auto check = static_cast<uint32_t>(Get(head, 4, 4));
        // Checked against what the file holds before anything is taken.
        if (length > in.Left() || (index == 1 && length > kStampBytes + kHeaderBytes + kMaxPathBytes) ||
            !in.Take(static_cast<size_t>(length), payload)) {
            // A length running past the end of the file is taken for a last record that was not
            // written out whole.
            info.torn = true;
            break;
        }
        if (Crc(payload) != check) {
            // A wrong checksum in the very last record looks like a write cut off; with more bytes
            // after it, it is damage in the middle.
            if (in.Left() == 0) {
                info.torn = true;
            } else {
                info.damagedAt = index;
            }
            break;
        }
        if (index == 1) {
            if (!ReadHeader(payload, info)) throw JournalError(text::kNotJournal);
            // Returns before done and doneTime are worked out.
            if (headerOnly) return info;
            continue;
        }
        // An empty payload can have a right checksum; the zero type fits no case below, so it
        // counts as damage, as does a second header.
        const char type = payload.empty() ? '\0' : payload[0];
        // An undo or redo is exactly 9 bytes, a reason at least 13 (its text may be empty), a
        // change more than 9.
        const bool stamp = type == 'U' || type == 'R' ? payload.size() == kStampBytes
                           : type == 'N'              ? payload.size() >= kStampBytes + kReasonEntryBytes
                                                      : type == 'E' && payload.size() > kStampBytes;
        if (!stamp) {
            info.damagedAt = index;
            break;
        }
        const auto time = static_cast<int64_t>(Get(payload, 1, 8));
        // The time moves to times and is cut from the payload: an 'E' payload of 30 bytes is kept
        // as 22. payloads and times stay in step, index for index.
        std::string change(1, type);
        change.append(payload, kStampBytes);
        info.payloads.push_back(std::move(change));
        info.times.push_back(time);
        info.changes += type == 'E';
        info.lastTime = time;
        // A reason does not move the position. When Walk has stopped, later records are still kept
        // and only the count stands still.
        if (type != 'N') walk.Step(type, time);
    }
    // ReadHeader accepts no empty path, so an empty one means no good header came: the file was
    // empty, or its first record was torn or damaged.
    if (info.recordPath.empty()) throw JournalError(text::kNotJournal);
    info.done = walk.Done();
    info.doneTime = walk.LastTime();
    return info;
}

}  // namespace trevalon::journal
