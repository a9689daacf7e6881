#pragma once
// How many records a batch may hold at once: each record in flight needs
// its working space (what reading it, applying a recipe and writing it
// take), and together they must fit in the memory available.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

namespace trevalon {

// The working space of a record of fileBytes bytes: its bytes held as
// read, the line references, the rules' working arrays for one channel at
// a time, the rows rewritten and the kept history, the writing buffers.
// Measured by bench/working_space_bench (peak resident memory over the
// file's size, records of 1 to 80 MB); the figures leave a margin above
// the largest measured.
inline constexpr double kWorkingBytesPerFileByte = 1.6;
inline constexpr uint64_t kWorkingFixedBytes = uint64_t{24} << 20;
uint64_t WorkingSpace(uint64_t fileBytes);

// The MemAvailable line of /proc/meminfo's text, in bytes; 0 when there is
// none or it is no number.
uint64_t MemAvailableOf(std::string_view meminfo);
// The same of /proc/meminfo now; 0 when it cannot be read.
uint64_t AvailableMemory();

// Records in flight at once for a batch of these file sizes: at most jobs,
// and no more than the largest records' working spaces that fit together
// in available, so any choice of that many fits. At least 1 (a record too
// large for the memory runs alone); 1 for jobs < 1 or no sizes.
int RecordsInFlight(std::span<const uint64_t> fileSizes, uint64_t available, int jobs);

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
