#include "ApplyRecordFiles.h"

#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "recipe/RecipeValues.h"
#include "recipe/SaveWithRecord.h"

#include <future>

namespace trevalon::cli {

namespace {
const char* const kChanged = "'%1' は読み込んでいる間に変わりました";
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
    SaveWithRecord(session, original, output, SaveMomentNow());
}

}  // namespace trevalon::cli
