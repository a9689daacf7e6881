/*
 * Keeps a short list of distinct paths, newest first, compared byte for byte, so two spellings of
 * one file count as two.
 */
#include "RecentFiles.h"

#include <algorithm>

namespace trevalon {

TRecentFiles::TRecentFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (!Usable(path) || std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
        if (paths_.size() == kRecentFiles) break;
        paths_.push_back(path);
    }
}

bool TRecentFiles::Usable(const std::string& path)
{
    if (path.empty() || path.front() != '/' || path.size() > kPathBytes || path.find('\0') != std::string::npos)
        return false;
    std::size_t part = 0;
    for (const char c : path) {
        // Counts the bytes since the last slash, so the limit holds for each name: "/ab/c" gives
        // 0, 1, 2, 0, 1.
        part = c == '/' ? 0 : part + 1;
        if (part > kNameBytes) return false;
    }
    return true;
}

void TRecentFiles::Add(const std::string& path)
{
    // Removing first moves a known path to the front without a duplicate.
    Remove(path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kRecentFiles) paths_.resize(kRecentFiles);
}

void TRecentFiles::Remove(const std::string& path) { std::erase(paths_, path); }

}  // namespace trevalon
