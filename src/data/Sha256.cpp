/*
 * Computes SHA-256 digests through OpenSSL's EVP calls, in the calling thread or on a worker.
 * Sha256Hex and Sha256OfFile feed one TSha256 and take its digest. TSha256Beside queues segments
 * under one mutex; its worker takes them from the front and hashes outside the lock, so queue
 * order is the byte order of the hash. The worker and the calls that wait for it sleep on one
 * condition variable, and held_ counts the copied bytes not hashed yet.
 */
#include "Sha256.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <openssl/evp.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace trevalon {

namespace {

bool Overlaps(const char* a, size_t alen, const char* b, size_t blen)
{
    // Compared as integers, since the order of pointers into unrelated blocks is unspecified. The
    // ranges are half open: 0 to 10 and 10 to 20 do not overlap.
    const auto a0 = reinterpret_cast<uintptr_t>(a), b0 = reinterpret_cast<uintptr_t>(b);
    return alen > 0 && blen > 0 && a0 < b0 + blen && b0 < a0 + alen;
}

}  // namespace

// --- TSha256 -------------------------------------------------------------------

TSha256::TSha256() : ctx_(EVP_MD_CTX_new())
{
    if (!ctx_ || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1) {
        // The destructor does not run for a constructor that throws, so the context is freed here;
        // freeing null does nothing.
        EVP_MD_CTX_free(ctx_);
        throw std::bad_alloc();
    }
}

TSha256::~TSha256() { EVP_MD_CTX_free(ctx_); }

void TSha256::Add(const void* p, size_t len)
{
    if (len > 0 && EVP_DigestUpdate(ctx_, p, len) != 1) throw std::runtime_error("SHA-256 failed");
}

std::string TSha256::HexDigest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Finalizing closes the context to further updates, so it is set up again at once for the next
    // Add.
    if (EVP_DigestFinal_ex(ctx_, digest, &n) != 1 || EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

std::string Sha256Hex(std::string_view bytes)
{
    TSha256 sha;
    sha.Add(bytes.data(), bytes.size());
    return sha.HexDigest();
}

bool Sha256OfFile(const std::string& path, std::string& hex, uint64_t& size, int& err, const std::atomic<bool>* stop,
                  std::atomic<uint64_t>* read)
{
    // Not blocking in open: a named pipe with no writer would hang there.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        err = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return false;
    }
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    TSha256 sha;
    std::vector<char> buffer(size_t{4} << 20);
    size = 0;
    for (;;) {
        // Looked at once per block of up to 4 MiB, so a cancel takes effect between reads. size
        // then holds the bytes hashed so far, and hex is untouched.
        if (stop && stop->load(std::memory_order_relaxed)) {
            err = ECANCELED;
            return false;
        }
        const ssize_t r = ::read(fd, buffer.data(), buffer.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (r == 0) break;
        sha.Add(buffer.data(), static_cast<size_t>(r));
        size += static_cast<uint64_t>(r);
        if (read) read->store(size, std::memory_order_relaxed);
    }
    hex = sha.HexDigest();
    return true;
}

// --- TSha256Beside ---------------------------------------------------------------

TSha256Beside::TSha256Beside(size_t maxHeld) : maxHeld_(maxHeld), worker_([this] { Work(); }) {}

TSha256Beside::~TSha256Beside()
{
    {
        // Set under the mutex, so the worker cannot test quit_, miss the wake-up and then sleep
        // for good.
        std::lock_guard<std::mutex> hold(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

void TSha256Beside::Push(Segment segment)
{
    if (finished_) throw std::logic_error("bytes handed to a finished hash");
    Segment* last = queue_.empty() ? nullptr : &queue_.back();
    if (segment.owned.empty() && last && last->owned.empty() && last->p + last->len == segment.p) {
        last->len += segment.len;  // the bytes right after the last ones: one stretch
    } else {
        queue_.push_back(std::move(segment));
    }
    wake_.notify_all();
}

void TSha256Beside::AddStable(const char* p, size_t len)
{
    if (len == 0) return;
    std::lock_guard<std::mutex> hold(mutex_);
    Push({p, len, {}});
}

void TSha256Beside::AddCopy(const char* p, size_t len)
{
    if (len == 0) return;
    std::vector<char> copy(p, p + len);
    std::unique_lock<std::mutex> hold(mutex_);
    // A copy larger than maxHeld_ still gets in once nothing else is held; without held_ == 0 it
    // would wait forever.
    wake_.wait(hold, [&] { return held_ == 0 || held_ + len <= maxHeld_; });
    held_ += len;
    // Moving a vector keeps its buffer, so this pointer stays valid inside the segment.
    const char* at = copy.data();
    Push({at, len, std::move(copy)});
}

bool TSha256Beside::Pending(const char* p, size_t len) const
{
    if (Overlaps(busyP_, busyLen_, p, len)) return true;
    return std::any_of(queue_.begin(), queue_.end(),
                       [&](const Segment& s) { return s.owned.empty() && Overlaps(s.p, s.len, p, len); });
}

void TSha256Beside::Protect(const char* p, size_t len)
{
    if (len == 0) return;
    std::unique_lock<std::mutex> hold(mutex_);
    // The stretch being hashed now is read outside the lock.
    wake_.wait(hold, [&] { return !Overlaps(busyP_, busyLen_, p, len); });
    for (size_t i = 0; i < queue_.size(); ++i) {
        Segment& s = queue_[i];
        if (!s.owned.empty() || !Overlaps(s.p, s.len, p, len)) continue;
        const char* lo = std::max(s.p, p);
        const char* hi = std::min(s.p + s.len, p + len);
        const size_t n = static_cast<size_t>(hi - lo);
        // No room for the copy: wait until the worker has hashed the rest of the range in place.
        // The wait releases the mutex and the queue may change, so i and s are not used after it.
        if (held_ + n > maxHeld_) {
            wake_.wait(hold, [&] { return !Pending(p, len); });
            return;
        }
        // The segment is split into up to three parts, in order, so the hash stays the same.
        // Protecting 150 to 160 of a segment from 100 to 200 leaves 50 borrowed bytes, 10 copied
        // and 40 borrowed.
        std::vector<Segment> parts;
        if (lo > s.p) parts.push_back({s.p, static_cast<size_t>(lo - s.p), {}});
        std::vector<char> copy(lo, hi);
        const char* at = copy.data();
        parts.push_back({at, n, std::move(copy)});
        if (hi < s.p + s.len) parts.push_back({hi, static_cast<size_t>(s.p + s.len - hi), {}});
        held_ += n;
        queue_.erase(queue_.begin() + static_cast<std::ptrdiff_t>(i));
        queue_.insert(queue_.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(parts.begin()),
                      std::make_move_iterator(parts.end()));
        i += parts.size() - 1;
    }
}

void TSha256Beside::Work()
{
    std::unique_lock<std::mutex> hold(mutex_);
    for (;;) {
        wake_.wait(hold, [this] { return quit_ || !queue_.empty(); });
        if (quit_) return;
        Segment& front = queue_.front();
        busy_ = true;
        if (!front.owned.empty()) {
            // Moved out of the queue first, as other threads may change the queue while the lock
            // is open.
            Segment mine = std::move(front);
            queue_.pop_front();
            hold.unlock();
            sha_.Add(mine.p, mine.len);
            hold.lock();
            held_ -= mine.len;
        } else {
            // Recorded before unlocking, so that Protect sees which bytes are being read; taking
            // at most kChunk at a time keeps its wait short.
            busyP_ = front.p;
            busyLen_ = std::min(front.len, kChunk);
            front.p += busyLen_;
            front.len -= busyLen_;
            if (front.len == 0) queue_.pop_front();
            hold.unlock();
            sha_.Add(busyP_, busyLen_);
            hold.lock();
            busyP_ = nullptr;
            busyLen_ = 0;
        }
        busy_ = false;
        wake_.notify_all();
    }
}

std::string TSha256Beside::Finish()
{
    std::unique_lock<std::mutex> hold(mutex_);
    if (!finished_) {
        // An empty queue is not enough: the last segment may have left it and still be on its way
        // through the hash, which busy_ shows.
        wake_.wait(hold, [this] { return queue_.empty() && !busy_; });
        hex_ = sha_.HexDigest();
        finished_ = true;
    }
    return hex_;
}

bool TSha256Beside::Finished() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return finished_;
}

size_t TSha256Beside::HeldBytes() const
{
    std::lock_guard<std::mutex> hold(mutex_);
    return held_;
}

}  // namespace trevalon
