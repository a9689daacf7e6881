#include "ApplyRecordFiles.h"

#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"

namespace trevalon::cli {

namespace {

// The correction record of what the session changed, beside output.
// Its writer is not in the core yet: this is the one call that writes it.
void WriteCorrectionRecordBeside(const TEditSession&, const std::string& /*input*/, const std::string& /*output*/)
{
}

}  // namespace

void ReadBatchRecord(const std::string& path, TEditSession& session)
{
    TMeasureSet fresh;
    ReadRecord(path, fresh);
    session.TakeRecord(std::move(fresh));
}

std::vector<std::string> CompanionsOf(const std::string&) { return {}; }

void WriteBatchRecord(TEditSession& session, const std::string& input, const std::string& output)
{
    TFileIdentity written;
    const std::string file = WriteRecord(output, session.Data(), &written);
    session.Saved(file, &written);
    WriteCorrectionRecordBeside(session, input, file);
}

}  // namespace trevalon::cli
