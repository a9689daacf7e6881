#include "SaveWithRecord.h"

#include "data/MeasureSet.h"
#include "data/PosixFiles.h"
#include "data/Record.h"
#include "data/Sha256.h"
#include "editor/EditSession.h"
#include "editor/Operations.h"
#include "recipe/RecipeValues.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TREVALON_VERSION
#define TREVALON_VERSION "0"
#endif

namespace trevalon {

namespace {

namespace text {
const char* const kCannotHash = "'%1' を読み込めません: %2";
const char* const kCannotWrite = "修正記録 '%1' を書き込めません: %2";
const char* const kProgram = "TREVALON " TREVALON_VERSION;
}  // namespace text

std::string Login()
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buf[4096];
    if (::getpwuid_r(::geteuid(), &entry, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::to_string(::geteuid());
}

std::string Host()
{
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

// The operation's parameters in words; none for bytes that are no operation.
std::string Parameters(const std::string& op)
{
    try {
        return op::ParameterText(op);
    } catch (const OperationError&) {
        return {};
    }
}

// Through a temporary file beside path (of that mode), renamed over it when
// complete.
void WriteWhole(const std::string& path, const TCorrectionFacts& facts, const TMeasureSet& set, mode_t mode)
{
    std::string temporary = path + ".XXXXXX";
    Fd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) throw RecordError(Format(text::kCannotWrite, {path, SystemReason(errno)}));
    try {
        if (::fchmod(file.get(), mode) != 0) throw IoFailure{errno};
        FdWriter out(file.get());
        WriteCorrectionRecord(facts, set, [&](std::string_view bytes) { out.Add(bytes); });
        out.Flush();
        if (::fsync(file.get()) != 0) throw IoFailure{errno};
        if (const int err = file.Close(); err != 0) throw IoFailure{err};
        if (::rename(temporary.c_str(), path.c_str()) != 0) throw IoFailure{errno};
    } catch (const IoFailure& e) {
        ::unlink(temporary.c_str());
        throw RecordError(Format(text::kCannotWrite, {path, SystemReason(e.err)}));
    }
}

}  // namespace

TSaveMoment SaveMomentNow()
{
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch && *epoch) {
        int64_t seconds = 0;
        const char* end = epoch + std::char_traits<char>::length(epoch);
        const auto [at, ec] = std::from_chars(epoch, end, seconds);
        if (ec == std::errc() && at == end && seconds >= 0 && seconds < INT64_MAX / 1000) return {seconds * 1000, true};
    }
    return {NowMillis(), false};
}

TFileFacts FileFactsOf(const std::string& path)
{
    TFileFacts facts;
    int err = 0;
    if (!Sha256OfFile(path, facts.sha256, facts.size, err)) throw RecordError(Format(text::kCannotHash, {path, SystemReason(err)}));
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        facts.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    char* real = ::realpath(path.c_str(), nullptr);
    facts.path = real ? real : path;
    std::free(real);
    return facts;
}

TCorrectionFacts CorrectionFactsOf(const TEditSession& session, const TFileFacts& original, const TFileFacts& saved,
                                   const TSaveMoment& moment)
{
    TCorrectionFacts facts;
    facts.original = original;
    facts.saved = saved;
    facts.savedAtMs = moment.ms;
    facts.login = Login();
    facts.host = Host();
    facts.program = text::kProgram;
    facts.missingChanges = session.DroppedEntries();
    for (int i = 0; i < session.Position(); ++i) {
        const THistoryInfo info = session.Entry(i);
        TChangeFacts change;
        change.timeMs = moment.fixed ? moment.ms : info.time;
        change.kind = info.kind == EditKind::Group && !info.title.empty() ? info.title : KindName(info.kind);
        change.channel = info.channel;
        change.first = info.first;
        change.last = info.last;
        change.count = info.count;
        change.parameters = Parameters(session.EntryOp(i));
        facts.changes.push_back(std::move(change));
    }
    return facts;
}

std::string SaveWithRecord(const TEditSession& session, const TFileFacts& original, const std::string& target,
                           const TSaveMoment& moment)
{
    const std::string file = WriteRecord(target, session.Data());
    const TFileFacts saved = FileFactsOf(file);
    // Readable by whoever may read the record.
    struct stat st {};
    const mode_t mode = ::stat(file.c_str(), &st) == 0 ? (st.st_mode & 0666) : 0644;
    WriteWhole(CorrectionRecordPath(file), CorrectionFactsOf(session, original, saved, moment), session.Data(), mode);
    return file;
}

}  // namespace trevalon
