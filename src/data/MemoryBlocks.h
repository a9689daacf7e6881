#pragma once
// Memory from the system for large stores: blocks that grow and shrink
// without copying, and growing arrays of plain values kept in them.

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace trevalon {

// Memory from the system, freed on destruction. From 1 MB on it is mapped
// directly and marked for huge pages (a big record fills it with 512 times
// fewer page faults) and it grows or shrinks without copying.
class Bytes {
public:
    Bytes() = default;
    explicit Bytes(size_t size);  // throws std::bad_alloc
    Bytes(Bytes&& other) noexcept;
    Bytes& operator=(Bytes&& other) noexcept;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes() { reset(); }

    char* get() const { return p_; }
    size_t size() const { return size_; }
    // Keeps the first min(old, new) bytes. Growing may move them (throws
    // std::bad_alloc); shrinking never does, and returns whole pages of a
    // mapped block to the system.
    void Resize(size_t size);
    // Gives the whole pages within bytes offset .. offset + len − 1 of a
    // mapped block back to the system; they read as zeros afterwards.
    void Release(size_t offset, size_t len);
    void reset();

private:
    char* p_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

// A growing array of plain values in Bytes: grows without copying once it
// is large, so growing never needs the old and the new array at once.
template <typename T>
class PodArray {
public:
    size_t size() const { return n_; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    void push_back(const T& v)
    {
        if (n_ * sizeof(T) == bytes_.size()) bytes_.Resize(std::max<size_t>(16, n_ * 2) * sizeof(T));
        data()[n_++] = v;
    }
    // Appends n values at once.
    void append(const T* p, size_t n)
    {
        reserve(n_ + n);
        if (n) std::memcpy(data() + n_, p, n * sizeof(T));
        n_ += n;
    }
    void reserve(size_t n)
    {
        if (n * sizeof(T) > bytes_.size()) bytes_.Resize(n * sizeof(T));
    }
    void clear()
    {
        bytes_.reset();
        n_ = 0;
    }
    size_t HeldBytes() const { return bytes_.size(); }

private:
    T* data() const { return reinterpret_cast<T*>(bytes_.get()); }
    Bytes bytes_;
    size_t n_ = 0;
};

// memcpy that accepts an empty range at a null pointer.
inline void CopyBytes(char* to, const char* from, size_t len)
{
    if (len) std::memcpy(to, from, len);
}

}  // namespace trevalon
