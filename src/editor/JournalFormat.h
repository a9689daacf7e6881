#pragma once
// The bytes of a journal file. A run of records: a 4-byte length, a 4-byte
// CRC-32 (zlib) of the payload, the payload, all little-endian. A payload
// is its type, its time (8 bytes, milliseconds since 1970) and its body.
// The first ('H') names the record: the format's version, the record's
// path and the identity of the bytes the changes start from; each further
// one is a change ('E' with its operation), an undo ('U'), a redo ('R') or
// the user's reason for an entry ('N': the entry's 4-byte number, counted
// from the journal's first change, and the reason's UTF-8 text).

#include "data/FileIdentity.h"
#include "editor/Operations.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace trevalon {

struct TJournalInfo;

namespace journal {

// The layout of the frames (high half) and the arithmetic that wrote the
// changes (low half): a journal of another version of either is not
// replayed, so a change never comes back made by other arithmetic.
inline constexpr uint32_t kFormat = 3;
inline constexpr uint32_t kVersion = kFormat << 16 | op::kArithmeticVersion;
// The largest journal written or read: the history's bound. The
// operations of a history's entries, kept and dropped, take no more than
// the bytes the entries keep, which the bound limits. The writer stops at
// it (undos and redos would go on), the reader refuses a larger file.
inline constexpr uint64_t kMaxBytes = uint64_t{512} << 20;
// Record framing and a change's type and time.
inline constexpr size_t kFrameBytes = 8;
inline constexpr size_t kStampBytes = 9;
// The header's body, besides the path: version, path length, identity.
inline constexpr size_t kHeaderBytes = 4 + 4 + 40;
inline constexpr size_t kMaxPathBytes = 4096;

uint32_t Crc(std::string_view payload);
// Appends a record of the payload to out.
void Frame(std::string& out, std::string_view payload);
// A change ('E', with its operation), an undo ('U') or a redo ('R').
std::string ChangePayload(char type, int64_t time, std::string_view op = {});
std::string ReasonPayload(int64_t time, uint32_t entry, std::string_view reason);
// The entry and the reason of an 'N' payload as TJournalInfo keeps it
// ('N', the number, the text).
uint32_t ReasonEntry(std::string_view payload);
std::string_view ReasonText(std::string_view payload);
inline constexpr size_t kReasonEntryBytes = 4;
std::string HeaderPayload(const std::string& recordPath, const TFileIdentity& base, int64_t time);

// Reads the journal open on fd (path names it in messages) as ReadJournal
// does; with headerOnly, only the first record (payloads stay empty).
TJournalInfo ReadFrom(int fd, const std::string& path, bool headerOnly = false);

}  // namespace journal
}  // namespace trevalon
