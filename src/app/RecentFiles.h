#pragma once
// The records opened last, newest first, for the "ファイル" menu.

#include <string>
#include <vector>

namespace trevalon {

inline constexpr std::size_t kRecentFiles = 8;

class TRecentFiles {
public:
    TRecentFiles() = default;
    // A kept list: empty texts and repeats dropped, cut to kRecentFiles.
    explicit TRecentFiles(const std::vector<std::string>& paths);

    // path becomes the newest (moved up when already listed).
    void Add(const std::string& path);
    void Remove(const std::string& path);
    void Clear() { paths_.clear(); }
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
};

}  // namespace trevalon
