#include "ChangeFacts.h"

#include "editor/EditSession.h"
#include "editor/Operations.h"

namespace trevalon {

namespace {

TChangeFacts FactsOf(const THistoryInfo& info, const std::string& op, const std::string& reason)
{
    TChangeFacts f;
    f.timeMs = info.time;
    f.kind = KindName(info.kind);
    f.channel = info.channel;
    f.first = info.loadedFirst;
    f.last = info.loadedLast;
    f.count = info.count;
    try {
        f.parameters = op::ParameterText(op);
    } catch (const OperationError&) {
        // every kept operation reads; one that did not would say nothing
    }
    f.reason = reason;
    return f;
}

}  // namespace

TChangeList ChangesOf(const TEditSession& session)
{
    TChangeList list;
    list.missing = session.DroppedEntries();
    for (int i = 0; i < session.Position(); ++i) {
        const THistoryInfo info = session.Entry(i);
        const std::string& reason = session.EntryReason(i);
        if (info.kind != EditKind::Group) {
            list.changes.push_back(FactsOf(info, session.EntryOp(i), reason));
            continue;
        }
        for (int m = 0; m < session.MemberCount(i); ++m) {
            TChangeFacts f = FactsOf(session.Member(i, m), session.MemberOp(i, m), reason);
            f.kind += "（" + info.title + "）";
            list.changes.push_back(std::move(f));
        }
    }
    return list;
}

}  // namespace trevalon
