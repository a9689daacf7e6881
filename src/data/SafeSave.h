#pragma once
// Saving a file so that the old one is whole or the new one complete,
// whenever the program dies: the new bytes go to a temporary file beside
// the old one, flushed, then renamed over it. A symbolic link is followed
// (the link stays); a file with other hard links, or in a folder where no
// file can be made, or whose owner a new file could not keep, is written
// in place after its space is claimed. Owner and mode are kept.
//
// The temporary file has no name until it is complete where the file
// system offers such files (O_TMPFILE); elsewhere its name starts with
// ".trevalon-save-" and it is locked while its save runs, so a save that
// was killed leaves a file the next save in that folder removes.

#include <cstdint>
#include <functional>
#include <string>

namespace trevalon {

// Writes the file at target: content(fd) writes every byte (throwing
// IoFailure), size() says how many it will be (asked only when the file is
// written in place). Returns the file written (target with its links
// followed); throws RecordError naming target and the reason.
std::string SaveSafely(const std::string& target, const std::function<uint64_t()>& size,
                       const std::function<void(int fd)>& content);

// Throws the RecordError of a file that cannot be written.
[[noreturn]] void WriteFailure(const std::string& target, const std::string& reason);

namespace detail {
// Tests: saves as on a file system without unnamed temporary files.
void UseUnnamedTemporaries(bool use);
}  // namespace detail

}  // namespace trevalon
