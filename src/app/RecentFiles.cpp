#include "RecentFiles.h"

#include <algorithm>

namespace trevalon {

TRecentFiles::TRecentFiles(const std::vector<std::string>& paths)
{
    for (const std::string& path : paths) {
        if (path.empty() || std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
        if (paths_.size() == kRecentFiles) break;
        paths_.push_back(path);
    }
}

void TRecentFiles::Add(const std::string& path)
{
    Remove(path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kRecentFiles) paths_.resize(kRecentFiles);
}

void TRecentFiles::Remove(const std::string& path) { std::erase(paths_, path); }

}  // namespace trevalon
