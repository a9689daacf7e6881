#include "ApplyRecordFiles.h"

#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "recipe/RecipeValues.h"
#include "recipe/SaveWithRecord.h"

#include <cerrno>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace trevalon::cli {

namespace {
const char* const kChanged = "'%1' は読み込んでいる間に変わりました";
const char* const kCannotReplace = "'%1' を置き換えられません: %2";
}  // namespace

TFileFacts ReadBatchRecord(const std::string& path, TEditSession& session)
{
    // One core hashes slower than a warm read: the hash goes beside.
    std::future<TFileFacts> facts = std::async(std::launch::async, FileFactsOf, path);
    TMeasureSet fresh;
    TFileIdentity read;
    try {
        ReadRecord(path, fresh, {}, &read);
    } catch (...) {
        facts.wait();
        throw;
    }
    TFileFacts original = facts.get();
    if (original.size != read.size || original.modifiedNs != read.modifiedNs)
        throw RecordError(Format(kChanged, {path}));
    session.TakeRecord(std::move(fresh));
    return original;
}

std::vector<std::string> CompanionsOf(const std::string& output) { return {CorrectionRecordPath(output)}; }

void WriteBatchRecord(const TEditSession& session, const TFileFacts& original, const std::string& output)
{
    // A save follows a link and writes a file of other hard links in place:
    // a batch writes only into its folder, so such an old output's name
    // goes first and the record is written anew; its correction record's too.
    for (const std::string& file : {output, CorrectionRecordPath(output)}) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1)) &&
            ::unlink(file.c_str()) != 0)
            throw RecordError(Format(kCannotReplace, {file, SystemReason(errno)}));
    }
    SaveWithRecord(session, original, output, SaveMomentNow());
}

}  // namespace trevalon::cli
