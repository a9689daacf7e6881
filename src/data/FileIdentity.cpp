/*
 * Boils a file's status down to a few integers that SameFile compares, and separately wraps an
 * XXH3 stream whose value can be given to IdentityOf as the hash.
 */
#include "FileIdentity.h"

#include <new>
#include <sys/stat.h>
#include <xxhash.h>

namespace trevalon {

bool FileIdentityOf(const std::string& path, TFileIdentity& identity)
{
    struct stat st {};
    // On failure identity keeps what it held.
    if (::stat(path.c_str(), &st) != 0) return false;
    identity = IdentityOf(st, 0);
    return true;
}

TFileIdentity IdentityOf(const struct stat& st, uint64_t hash)
{
    TFileIdentity id;
    id.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
    // Seconds and their remainder become one count: 2 s and 5 ns give 2000000005.
    id.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.inode = static_cast<uint64_t>(st.st_ino);
    id.device = static_cast<uint64_t>(st.st_dev);
    id.contentHash = hash;
    return id;
}

bool SameFile(const TFileIdentity& a, const TFileIdentity& b)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.inode == b.inode && a.device == b.device;
}

bool SameFile(const struct stat& a, const struct stat& b) { return SameFile(IdentityOf(a, 0), IdentityOf(b, 0)); }

ContentHash::ContentHash() : state_(XXH3_createState())
{
    if (!state_) throw std::bad_alloc();
    // A newly created state must be reset before its first update.
    XXH3_64bits_reset(state_);
}

ContentHash::~ContentHash() { XXH3_freeState(state_); }

void ContentHash::Add(const char* p, size_t len) { XXH3_64bits_update(state_, p, len); }

// Taking the digest leaves the state as it was, so more bytes may follow.
uint64_t ContentHash::Value() const { return XXH3_64bits_digest(state_); }

}  // namespace trevalon
