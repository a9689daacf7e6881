#pragma once
// How many records a batch may hold at once: each record in flight needs
// its working space (what reading it, applying a recipe and writing it
// take), and together they must fit in the memory available.

#include "data/Memory.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace trevalon {

// A record as the batch sizes it up before reading it.
struct TRecordSize {
    uint64_t bytes = 0;  // of the file
    uint64_t data = 0;   // lines, found or estimated
};

// The size of the record file at path: its bytes, and its lines counted
// in three pieces of 64 KiB (start, middle, end) and taken at the densest
// of them over the whole file (all of them counted in a small file). Zero
// when it cannot be looked at: reading it will say why.
TRecordSize RecordSizeOf(const std::string& path);

// The working space of a record: its bytes held as read, 8 bytes of line
// reference per data and the rules' arrays for one channel at a time, the
// rows rewritten, the kept history and the writing buffers. Measured by
// bench/working_space_bench (peak resident memory of the whole correction
// of records of 1 to 100 channels, 6 MiB to 600 MiB: 1.0 to 1.09 x the
// file + about 13 bytes per data + 11 to 20 MiB); the figures leave a
// margin above every one measured.
inline constexpr double kWorkingBytesPerFileByte = 1.15;
inline constexpr uint64_t kWorkingBytesPerData = 16;
inline constexpr uint64_t kWorkingFixedBytes = uint64_t{24} << 20;
uint64_t WorkingSpace(const TRecordSize& record);

// Records in flight at once for a batch of these records: at most jobs,
// and no more than the largest working spaces that fit together in
// available, so any choice of that many fits. At least 1 (a record too
// large for the memory runs alone); 1 for jobs < 1 or no records.
int RecordsInFlight(std::span<const TRecordSize> records, uint64_t available, int jobs);

// The memory of a running batch, shared by its workers: a record starts
// only when its working space fits beside those of the records in flight
// (or when none is in flight), else its worker waits. Thread-safe.
class TMemoryGate {
public:
    explicit TMemoryGate(uint64_t budget) : budget_(budget) {}
    // Waits until bytes fit; then they are held until Release(bytes).
    void Admit(uint64_t bytes);
    void Release(uint64_t bytes);
    uint64_t Held() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable freed_;
    const uint64_t budget_;
    uint64_t held_ = 0;
    int inFlight_ = 0;
};

}  // namespace trevalon
