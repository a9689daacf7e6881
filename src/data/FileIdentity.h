#pragma once
// What identifies a file's bytes: its size, its last change, its place on
// the disk (device and inode), and a hash of its content taken while it is
// read or written.

#include <cstddef>
#include <cstdint>
#include <string>

struct stat;
struct XXH3_state_s;

namespace trevalon {

struct TFileIdentity {
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint64_t inode = 0;
    uint64_t device = 0;
    uint64_t contentHash = 0;  // XXH3, 64 bits; 0: not taken
    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at path (links followed) as it stands, without
// the content hash (0); false when it cannot be looked at.
bool FileIdentityOf(const std::string& path, TFileIdentity& identity);
// The identity a file's status gives, with the hash given.
TFileIdentity IdentityOf(const struct stat& st, uint64_t hash);

// The same file, unchanged since the other identity was taken: size, last
// change and place agree (the content hash is not compared: taking it
// again would read the whole file).
bool SameFile(const TFileIdentity& a, const TFileIdentity& b);
bool SameFile(const struct stat& a, const struct stat& b);

// The hash of the bytes that pass, as one stream.
class ContentHash {
public:
    ContentHash();  // throws std::bad_alloc
    ~ContentHash();
    ContentHash(const ContentHash&) = delete;
    ContentHash& operator=(const ContentHash&) = delete;
    void Add(const char* p, size_t len);
    uint64_t Value() const;

private:
    XXH3_state_s* state_;
};

}  // namespace trevalon
