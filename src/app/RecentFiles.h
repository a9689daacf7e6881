#pragma once
// The records opened last, newest first, for the "ファイル" menu.

#include <string>
#include <vector>

namespace trevalon {

inline constexpr std::size_t kRecentFiles = 8;

class TRecentFiles {
public:
    TRecentFiles() = default;
    // A kept list: paths that are not Usable and repeats dropped, cut to
    // kRecentFiles.
    explicit TRecentFiles(const std::vector<std::string>& paths);
    // Whether path (bytes) can name a file: absolute, no NUL byte, at most
    // kPathBytes long with no part longer than kNameBytes.
    static bool Usable(const std::string& path);
    static constexpr std::size_t kPathBytes = 4095;
    static constexpr std::size_t kNameBytes = 255;

    // path becomes the newest (moved up when already listed).
    void Add(const std::string& path);
    void Remove(const std::string& path);
    void Clear() { paths_.clear(); }
    const std::vector<std::string>& Paths() const { return paths_; }

private:
    std::vector<std::string> paths_;
};

}  // namespace trevalon
