/*
 * Collects what a correction record says about a save: files, moment, user, host, program and the
 * list of changes. CorrectionFactsOf is the entry point; it takes the changes from ChangesOf,
 * which flattens the session's history, and the moment from its caller, who can get it from
 * SaveMomentNow. A fixed moment replaces the time of each change too, so the clock leaves no trace
 * in the result.
 */
#include "ChangeFacts.h"

#include "data/PosixFiles.h"
#include "editor/EditSession.h"
#include "editor/Operations.h"

#include <charconv>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#ifndef TREVALON_VERSION
// Must be a string literal, since ProgramText joins it to the name at compile time; without a
// definition the text is "TREVALON 0".
#define TREVALON_VERSION "0"
#endif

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
    // Entries from Position() on are undone, so the loop stops before them.
    for (int i = 0; i < session.Position(); ++i) {
        const THistoryInfo info = session.Entry(i);
        const std::string& reason = session.EntryReason(i);
        if (info.kind != EditKind::Group) {
            list.changes.push_back(FactsOf(info, session.EntryOp(i), reason));
            continue;
        }
        // A group gives no item of its own: one with three members adds three, each with the
        // group's reason and its title after the kind, as in "補間（title）".
        for (int m = 0; m < session.MemberCount(i); ++m) {
            TChangeFacts f = FactsOf(session.Member(i, m), session.MemberOp(i, m), reason);
            f.kind += "（" + info.title + "）";
            list.changes.push_back(std::move(f));
        }
    }
    return list;
}

TSaveMoment SaveMomentNow()
{
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        int64_t seconds = 0;
        const char* end = epoch + std::char_traits<char>::length(epoch);
        const auto [at, ec] = std::from_chars(epoch, end, seconds);
        // The whole value must be a number: "12x" stops before the end and falls to the clock, as
        // do a negative value and an empty one. The upper bound keeps the multiplication by 1000
        // from overflowing; "10" gives 10000 ms.
        if (ec == std::errc() && at == end && seconds >= 0 && seconds < INT64_MAX / 1000) return {seconds * 1000, true};
    }
    return {NowMillis(), false};
}

std::string LoginName()
{
    // Reentrant: a batch saves on several threads.
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buf[4096];
    // getpwuid_r returns 0 with found null when the user has no entry, so both are tested. Without
    // a name the effective user id stands in as a number.
    if (::getpwuid_r(::geteuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(::geteuid());
}

std::string HostName()
{
    // Zero-filled and passed one byte short, so the name ends in a NUL even if gethostname cuts
    // it.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

std::string ProgramText() { return "TREVALON " TREVALON_VERSION; }

TCorrectionFacts CorrectionFactsOf(const TEditSession& session, const TFileFacts& original, const TFileFacts& saved,
                                   const TSaveMoment& moment)
{
    TCorrectionFacts facts;
    facts.original = original;
    facts.saved = saved;
    facts.savedAtMs = moment.ms;
    facts.login = LoginName();
    facts.host = HostName();
    facts.program = ProgramText();
    TChangeList list = ChangesOf(session);
    if (moment.fixed)
        for (TChangeFacts& change : list.changes) change.timeMs = moment.ms;
    facts.changes = std::move(list.changes);
    facts.missingChanges = list.missing;
    return facts;
}

}  // namespace trevalon
