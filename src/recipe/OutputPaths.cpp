/*
 * Works out the path each input of a batch will be written to and gathers the reasons to refuse
 * the batch. The suffix form of PlanOutputs wraps its list in a function and hands over to the
 * other form. That one checks the folder, indexes the inputs by file identity, then tests each
 * output and companion against that index and against the names already claimed. It creates and
 * writes nothing.
 */
#include "OutputPaths.h"

#include "data/Record.h"
#include "recipe/RecipeValues.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace trevalon {

namespace {

namespace text {
const char* const kNoFolder = "出力先 %1 を使えません：%2";
const char* const kNotFolder = "出力先 %1 はフォルダではありません．";
const char* const kCannotWrite = "出力先 %1 に書き込めません：%2";
const char* const kNoName = "入力 %1 はファイルの名前で終わっていません．";
const char* const kOwnFolder = "出力先 %1 は入力 %2 のフォルダです（入力を書き換えないよう、別のフォルダを指定してください）．";
const char* const kIsInput = "出力 %1 は入力 %2 そのものです（入力を書き換えないよう、別のフォルダを指定してください）．";
const char* const kCollide = "入力 %1 と %2 は出力先で同じ名前 %3 になります．";
}  // namespace text

// Device and inode together identify a file however its path is spelled, so hard links and
// differing paths to one file compare equal. The ordering lets it serve as a map key.
struct Place {
    dev_t dev;
    ino_t ino;
    bool operator<(const Place& o) const { return dev != o.dev ? dev < o.dev : ino < o.ino; }
    bool operator==(const Place&) const = default;
};

// stat follows symbolic links, so a link yields the place of its target. On failure place is left
// as it was.
bool PlaceOf(const std::string& path, Place& place)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    place = {st.st_dev, st.st_ino};
    return true;
}

// "a.csv" gives ".", "/a.csv" gives "/" and "x/a.csv" gives "x".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A path ending in a slash gives an empty name, which PlanOutputs refuses.
std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folders an input stands in: the one it is named in and, when links
// lead elsewhere, the real one.
std::vector<std::string> FoldersOf(const std::string& input)
{
    std::vector<std::string> folders{FolderOf(input)};
    // realpath fails for a path that does not exist, and then only the named folder is returned.
    // Its buffer is allocated by the call and must be freed here.
    if (char* real = ::realpath(input.c_str(), nullptr)) {
        folders.push_back(FolderOf(real));
        std::free(real);
    }
    return folders;
}

}  // namespace

TOutputPlan PlanOutputs(std::span<const std::string> inputs, const std::string& dir,
                        std::span<const std::string> companions)
{
    const std::vector<std::string> suffixes(companions.begin(), companions.end());
    return PlanOutputs(inputs, dir, [&](const std::string& output) {
        std::vector<std::string> paths;
        for (const std::string& c : suffixes) paths.push_back(output + c);
        return paths;
    });
}

TOutputPlan PlanOutputs(std::span<const std::string> inputs, const std::string& dir, const CompanionPaths& companions)
{
    TOutputPlan plan;
    plan.outputs.resize(inputs.size());
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        plan.problems.push_back(Format(text::kNoFolder, {dir, SystemReason(errno)}));
        return plan;
    }
    if (!S_ISDIR(st.st_mode)) {
        plan.problems.push_back(Format(text::kNotFolder, {dir}));
        return plan;
    }
    // Creating a file in a folder takes both write and search permission.
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        plan.problems.push_back(Format(text::kCannotWrite, {dir, SystemReason(errno)}));
        return plan;
    }
    const Place out{st.st_dev, st.st_ino};
    std::map<Place, size_t> inputPlaces;
    for (size_t i = 0; i < inputs.size(); ++i) {
        Place p{};
        // Inputs that cannot be looked at stay out of the index. When two inputs are the same
        // file, emplace keeps the first, and messages name that one.
        if (PlaceOf(inputs[i], p)) inputPlaces.emplace(p, i);
    }
    std::map<std::string, size_t> names;  // every name written, to the input it belongs to
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string& input = inputs[i];
        const std::string name = NameOf(input);
        if (name.empty() || name == "." || name == "..") {
            plan.problems.push_back(Format(text::kNoName, {input}));
            continue;
        }
        bool refused = false;
        for (const std::string& folder : FoldersOf(input)) {
            Place p{};
            // Both folders of an input may match, so refused limits this to one message per input.
            if (!refused && PlaceOf(folder, p) && p == out) {
                plan.problems.push_back(Format(text::kOwnFolder, {dir, input}));
                refused = true;
            }
        }
        if (refused) continue;
        const std::string output = RecordPath(dir + "/" + name);
        std::vector<std::string> written{output};
        // An empty companions function means that only the record itself is checked; calling it
        // would throw.
        if (companions)
            for (std::string& c : companions(output)) written.push_back(std::move(c));
        for (const std::string& path : written) {
            Place p{};
            // A path that does not exist yet cannot be an input, so it goes straight on to the
            // name check.
            if (PlaceOf(path, p)) {
                if (const auto hit = inputPlaces.find(p); hit != inputPlaces.end()) {
                    plan.problems.push_back(Format(text::kIsInput, {path, inputs[hit->second]}));
                    refused = true;
                }
            }
            // emplace leaves an earlier owner in place. For x/a.csv as input 0 and y/a.csv as
            // input 1, the second finds 0 and is reported as a collision. Names of refused inputs
            // stay claimed, so later clashes with them are reported too.
            const auto [at, fresh] = names.emplace(NameOf(path), i);
            if (!fresh && at->second != i) {
                plan.problems.push_back(Format(text::kCollide, {inputs[at->second], input, NameOf(path)}));
                refused = true;
            }
        }
        if (!refused) plan.outputs[i] = output;
    }
    // One problem clears the paths of all inputs, yet outputs keeps one entry per input.
    if (!plan.Ok()) plan.outputs.assign(inputs.size(), {});
    return plan;
}

}  // namespace trevalon
