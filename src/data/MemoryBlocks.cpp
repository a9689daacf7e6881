/*
 * Blocks of raw memory that come from malloc when small and from an anonymous mapping from 1 MB
 * on. The constructor makes that choice and records it in mapped_, which reset, Release and Resize
 * read to pick the matching calls. The mapping's length is not stored: it is worked out again as
 * PageRound(size_), so size_ must stay in step with what is really mapped.
 */
#include "MemoryBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace trevalon {

namespace {

constexpr size_t kMapFrom = 1u << 20;

// Rounds up to whole pages: with 4096-byte pages 4097 gives 8192, and 0 stays 0. The check keeps
// the sum from wrapping to a tiny size.
size_t PageRound(size_t size)
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (size > SIZE_MAX - page) throw std::bad_alloc();
    return (size + page - 1) / page * page;
}

// Mapped memory; from 2 MB on it starts at a 2 MB boundary, so that huge
// pages cover all of it.
char* Map(size_t size)
{
    constexpr size_t kHuge = 2u << 20;
    const size_t len = PageRound(size);
    const size_t extra = len >= kHuge ? kHuge : 0;
    void* raw = ::mmap(nullptr, len + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    char* p = static_cast<char*>(raw);
    if (extra) {
        // Trims the surplus at both ends. For 3 MB, 5 MB are mapped; if they start 0.5 MB past a
        // boundary, 1.5 MB go in front and 0.5 MB behind.
        const size_t head = (kHuge - reinterpret_cast<uintptr_t>(raw) % kHuge) % kHuge;
        if (head) ::munmap(raw, head);
        if (extra - head) ::munmap(p + head + len, extra - head);
        p += head;
    }
#ifdef MADV_HUGEPAGE
    ::madvise(p, len, MADV_HUGEPAGE);
#endif
    return p;
}

}  // namespace

Bytes::Bytes(size_t size)
{
    if (size >= kMapFrom) {
        p_ = Map(size);
        mapped_ = true;
    } else {
        // malloc(0) may return null, so asking for one byte lets null mean failure alone.
        p_ = static_cast<char*>(std::malloc(size ? size : 1));
        if (!p_) throw std::bad_alloc();
    }
    size_ = size;
}

Bytes::Bytes(Bytes&& other) noexcept : p_(other.p_), size_(other.size_), mapped_(other.mapped_)
{
    other.p_ = nullptr;
    other.size_ = 0;
}

Bytes& Bytes::operator=(Bytes&& other) noexcept
{
    if (this != &other) {
        reset();
        p_ = other.p_;
        size_ = other.size_;
        mapped_ = other.mapped_;
        other.p_ = nullptr;
        other.size_ = 0;
    }
    return *this;
}

void Bytes::reset()
{
    if (p_) {
        if (mapped_) {
            ::munmap(p_, PageRound(size_));
        } else {
            std::free(p_);
        }
    }
    p_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

void Bytes::Release(size_t offset, size_t len)
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (!mapped_ || offset >= size_) return;
    const size_t end = std::min(size_, offset + std::min(len, size_ - offset));
    // The start rounds up and the end down, sparing bytes outside the range: with 4096-byte pages,
    // offset 100 and length 10000 release only bytes 4096 to 8191.
    const size_t from = PageRound(offset), to = end / page * page;
    if (from < to) ::madvise(p_ + from, to - from, MADV_DONTNEED);
}

void Bytes::Resize(size_t size)
{
    if (!p_) {
        *this = Bytes(size);
        return;
    }
    if (size <= size_) {
        // Rows may point into the bytes kept: they stay where they are.
        if (mapped_ && PageRound(std::max<size_t>(size, 1)) < PageRound(size_)) {
            if (::mremap(p_, PageRound(size_), PageRound(std::max<size_t>(size, 1)), 0) == MAP_FAILED)
                return;  // the block stays as large as it was
        }
        if (mapped_) size_ = std::max<size_t>(size, 1);
        return;  // a small block keeps its allocation
    }
    if (mapped_) {
        void* p = ::mremap(p_, PageRound(size_), PageRound(size), MREMAP_MAYMOVE);
        if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, PageRound(size), MADV_HUGEPAGE);
#endif
        p_ = static_cast<char*>(p);
        size_ = size;
        return;
    }
    if (size < kMapFrom) {
        char* p = static_cast<char*>(std::realloc(p_, size));
        if (!p) throw std::bad_alloc();
        p_ = p;
        size_ = size;
        return;
    }
    // A malloc block that reaches 1 MB moves to a mapping; both exist until the assignment frees
    // the old one.
    Bytes other(size);
    CopyBytes(other.get(), p_, size_);
    *this = std::move(other);
}

}  // namespace trevalon
