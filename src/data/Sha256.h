#pragma once
// SHA-256 of byte streams (OpenSSL's libcrypto): of bytes in hand, of a
// file read through, or on a thread of its own beside a reader or a writer
// that hands it the bytes as they pass.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct evp_md_ctx_st;

namespace trevalon {

class TSha256 {
public:
    TSha256();  // throws std::bad_alloc
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    void Add(const void* p, size_t len);
    // The digest of every byte added, 64 lowercase hex digits; the hash
    // then starts again from nothing.
    std::string HexDigest();

private:
    evp_md_ctx_st* ctx_;
};

std::string Sha256Hex(std::string_view bytes);

// The SHA-256 and size of the regular file at path, read through; false
// with the errno in err when it cannot be opened or read (EISDIR, ENXIO for
// what is no regular file). With stop, reading ends (false, ECANCELED) once
// it is set; with read, the bytes read so far are counted there.
bool Sha256OfFile(const std::string& path, std::string& hex, uint64_t& size, int& err,
                  const std::atomic<bool>* stop = nullptr, std::atomic<uint64_t>* read = nullptr);

// A hash taken on a thread of its own: the bytes are handed over in order
// and hashed while the caller goes on. On this machine's processors SHA-256
// runs at a few hundred MB/s on one core, slower than reading a cached file
// or writing to a fast disk, so a reader or a writer that waited for it
// would be slowed to its pace.
class TSha256Beside {
public:
    // maxHeld: the most bytes kept copied and not hashed yet.
    explicit TSha256Beside(size_t maxHeld = kMaxHeld);
    // Stops; bytes not hashed yet are left.
    ~TSha256Beside();
    TSha256Beside(const TSha256Beside&) = delete;
    TSha256Beside& operator=(const TSha256Beside&) = delete;

    // Bytes that stay where they are, unchanged, until the hash is done or
    // Protect names them (the blocks a reader keeps): hashed in place.
    void AddStable(const char* p, size_t len);
    // Bytes that may change once this returns (a writer's buffer): copied.
    // Waits while the copies not yet hashed pass maxHeld.
    void AddCopy(const char* p, size_t len);
    // Bytes handed over with AddStable are about to change or go: those
    // not hashed yet are copied first (or, past maxHeld, waited for).
    void Protect(const char* p, size_t len);
    // Waits for every byte handed over; the hash, 64 lowercase hex digits.
    // Called again, the same; nothing may be handed over after it.
    std::string Finish();
    bool Finished() const;
    // Bytes copied and not hashed yet.
    size_t HeldBytes() const;

    static constexpr size_t kMaxHeld = size_t{16} << 20;

private:
    struct Segment {
        const char* p;
        size_t len;
        std::vector<char> owned;  // a copy: p points into it
    };
    void Work();
    bool Pending(const char* p, size_t len) const;
    void Push(Segment segment);

    static constexpr size_t kChunk = size_t{1} << 20;  // the most hashed outside the lock at once
    TSha256 sha_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Segment> queue_;
    const char* busyP_ = nullptr;  // the bytes of the caller's being hashed now
    size_t busyLen_ = 0;
    bool busy_ = false;
    const size_t maxHeld_;
    size_t held_ = 0;
    bool quit_ = false;
    bool finished_ = false;
    std::string hex_;
    std::thread worker_;
};

}  // namespace trevalon
