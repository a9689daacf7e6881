/*
 * Gathers the facts of a file, and saves a session with its correction record through
 * WriteWithRecord, turning the failures either reports into RecordError.
 */
#include "SaveWithRecord.h"

#include "data/Record.h"
#include "data/Sha256.h"
#include "data/SystemErrors.h"
#include "recipe/RecipeValues.h"
#include "editor/RecordBeside.h"

#include <cstdlib>
#include <sys/stat.h>

namespace trevalon {

namespace {
namespace text {
const char* const kCannotHash = "'%1' を読み込めません: %2";
}  // namespace text
}  // namespace

TFileFacts FileFactsOf(const std::string& path)
{
    TFileFacts facts;
    int err = 0;
    if (!Sha256OfFile(path, facts.sha256, facts.size, err)) throw RecordError(Format(text::kCannotHash, {path, SystemReason(err)}));
    struct stat st {};
    // A failed stat is no error here: modifiedNs keeps its initial value.
    if (::stat(path.c_str(), &st) == 0)
        facts.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    // Given a null buffer, realpath allocates its result, which free must release. When it fails,
    // the path is used as given, and free accepts the null.
    char* real = ::realpath(path.c_str(), nullptr);
    facts.path = real ? real : path;
    std::free(real);
    return facts;
}

std::string SaveWithRecord(const TEditSession& session, const TFileFacts& original, const std::string& target,
                           const TSaveMoment& moment)
{
    const TSavedWithRecord saved = WriteWithRecord(session, target, {original, moment});
    if (!saved.trouble.empty()) throw RecordError(saved.trouble);
    return saved.file;
}

}  // namespace trevalon
