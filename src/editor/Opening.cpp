#include "Opening.h"

#include "editor/EditSession.h"
#include "editor/Journal.h"

#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>

namespace trevalon {

namespace {

// The absolute path with every link resolved; empty when there is none.
std::string RealPath(const std::string& path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}


}  // namespace

TOpened TRecordOpening::Open(const std::string& path, const ReadProgress& progress)
{
    TOpened opened;
    opened.realPath = RealPath(path);
    // A record another copy has open is not read at all.
    if (journal_ && !opened.realPath.empty() && journal_->HeldElsewhere(opened.realPath)) {
        opened.outcome = TOpened::Outcome::Busy;
        return opened;
    }
    fresh_ = TMeasureSet();
    try {
        const TReadResult read = ReadRecord(path, fresh_, progress, &opened.identity);
        if (read.status == ReadStatus::Cancelled) {
            fresh_ = TMeasureSet();
            opened.outcome = TOpened::Outcome::Cancelled;
            return opened;
        }
        opened.report = read.report;
    } catch (const RecordError& e) {
        fresh_ = TMeasureSet();
        opened.outcome = TOpened::Outcome::Refused;
        opened.error = e;
        return opened;
    }
    const size_t slash = path.rfind('/');
    fileName_ = slash == std::string::npos ? path : path.substr(slash + 1);
    from_ = {opened.realPath.empty() ? path : opened.realPath, opened.identity.size, opened.identity.modifiedNs};
    if (journal_) {
        // The journal of this record: no other running copy may have it open.
        if (journal_->Open(opened.realPath, opened.identity) == TJournal::OpenResult::Busy) {
            fresh_ = TMeasureSet();
            opened.outcome = TOpened::Outcome::Busy;
            return opened;
        }
        opened.left = LookForLeftJournal(journal_->Folder(), opened.realPath, opened.identity);
    }
    return opened;
}

void TRecordOpening::TakeInto(TEditSession& session)
{
    // An empty history, no pick, the table view reset: the session tells
    // every window.
    session.TakeRecord(std::move(fresh_));
    fresh_ = TMeasureSet();
    TMeasureSet& data = session.Data();
    data.SetFileName(fileName_);
    data.SetLoadedFile(from_);
    data.SetLoaded(true);
}

}  // namespace trevalon
