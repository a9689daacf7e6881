/*
 * Turns the arguments after "apply" into a batch run and an exit code. Parse fills a Command;
 * RunApply then reads the recipe, plans the output paths and checks where the summary would go,
 * and stops at the first of these stages that finds trouble. RunBatch reports each finished record
 * through a callback that writes to the two streams. The table, and the CSV if one was asked for,
 * follow when the whole batch is over, since both need the complete results.
 */
#include "ApplyCommand.h"

#include "ApplyBatch.h"
#include "ApplyRecordFiles.h"
#include "ApplyText.h"

#include "data/Cores.h"
#include "data/PosixFiles.h"
#include "data/Record.h"
#include "recipe/BatchMemory.h"
#include "recipe/OutputPaths.h"
#include "recipe/RecipeFile.h"
#include "recipe/RecipeValues.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace trevalon::cli {

namespace {

namespace text {
const char* const kUsage =
    "使い方:\n"
    "  trevalon apply 修正手順 記録... --out フォルダ [-j 数] [--dry-run] [--summary 集計.csv]\n"
    "      修正手順（TOML）の規則を書かれた順に各記録に適用し、修正した記録を出力先のフォルダに同じ名前で\n"
    "      書きます（修正記録をその隣に）。入力の記録は書き換えず、入力のフォルダには書きません。\n"
    "      記録ごとに終わったときに標準エラー出力に 1 行、最後に集計を標準出力に示します。\n"
    "  --out フォルダ     出力先（入力と別のフォルダ）\n"
    "  -j 数             同時に処理する記録の数（既定：コアの数；メモリに収まらないときは待ちます）\n"
    "  --dry-run          各記録に何をするかを示すだけで、記録を書きません\n"
    "  --summary 名前     集計を CSV（Shift-JIS）でも書きます\n"
    "  終了コード：0 すべて完了、1 拒否または失敗した記録がある（ほかは完了）、\n"
    "              2 修正手順かコマンドの誤り（記録は読みも書きもしていません）\n";
const char* const kUnknownOption = "オプション %1 はありません．";
const char* const kNeedsValue = "オプション %1 には値が要ります．";
const char* const kTwice = "オプション %1 が 2 度指定されています．";
const char* const kJobs = "-j の値 %1 は 1 ～ %2 の整数ではありません．";
const char* const kNoRecipe = "修正手順のファイルを指定してください．";
const char* const kNoRecords = "記録のファイルを指定してください．";
const char* const kNoOut = "出力先のフォルダを --out で指定してください．";
const char* const kSummaryFolder = "集計 %1 を書けません：%2";
const char* const kSummaryIsFolder = "集計 %1 はフォルダです．";
const char* const kSummaryIsInput = "集計 %1 は入力の記録です．";
const char* const kSummaryIsOutput = "集計 %1 は出力の記録と同じ名前です．";
const char* const kCannotWriteSummary = "集計 %1 を書けません：%2";
}  // namespace text

// Limits what -j accepts; a default taken from the core count does not pass through this check.
constexpr int kMostJobs = 1024;

// When Parse returns one, it has a recipe argument, at least one record and an --out value, and
// jobs is either 0 or within 1 to kMostJobs.
struct Command {
    std::string recipe;
    std::vector<std::string> records;
    std::string out;
    int jobs = 0;  // 0: not given
    bool dryRun = false;
    std::optional<std::string> summary;
};

// The command from its arguments; the problem in words otherwise.
std::optional<Command> Parse(const std::vector<std::string>& args, std::string& problem)
{
    Command c;
    std::optional<std::string> out;
    // jobsGiven is shared by -j and --jobs, so one of each counts as given twice. options turns
    // false at "--", after which even a name that begins with a dash is a file.
    bool jobsGiven = false, options = true;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // An empty argument and a lone "-" are taken as file names, not options.
        if (!options || a.empty() || a[0] != '-' || a == "-") {
            files.push_back(a);
            continue;
        }
        if (a == "--") {
            options = false;
            continue;
        }
        // "--out DIR", "--out=DIR", "-j 4", "-j4", "--jobs 4", "--jobs=4".
        std::string name = a, value;
        // Tells "--out=", whose value is given and empty, from "--out", whose value is the next
        // argument.
        bool inlineValue = false;
        // Only names with two dashes are split at "=". "-j=4" falls to the next branch with the
        // value "=4", which the number check then refuses.
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq), value = a.substr(eq + 1), inlineValue = true;
        } else if (a.rfind("-j", 0) == 0 && a.size() > 2) {
            name = "-j", value = a.substr(2), inlineValue = true;
        }
        // "--dry-run=x" does not match here and ends up as an unknown option.
        if (name == "--dry-run" && !inlineValue) {
            c.dryRun = true;
            continue;
        }
        if (name != "--out" && name != "-j" && name != "--jobs" && name != "--summary") {
            problem = Format(text::kUnknownOption, {Printable(a)});
            return std::nullopt;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                problem = Format(text::kNeedsValue, {name});
                return std::nullopt;
            }
            // The next argument is the value whatever it looks like: "--out --dry-run" names a
            // folder "--dry-run".
            value = args[++i];
        }
        if (name == "--out") {
            if (out) return problem = Format(text::kTwice, {name}), std::nullopt;
            out = value;
        } else if (name == "--summary") {
            if (c.summary) return problem = Format(text::kTwice, {name}), std::nullopt;
            c.summary = value;
        } else {
            if (jobsGiven) return problem = Format(text::kTwice, {"-j"}), std::nullopt;
            jobsGiven = true;
            // from_chars skips no blanks and stops at the first character that is not part of the
            // number, so the end is compared too: "4x" parses as 4 but stops early and is refused.
            // A number too large for int comes back as an error in ec.
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), c.jobs);
            if (ec != std::errc() || end != value.data() + value.size() || c.jobs < 1 || c.jobs > kMostJobs) {
                problem = Format(text::kJobs, {Printable(value), std::to_string(kMostJobs)});
                return std::nullopt;
            }
        }
    }
    if (files.empty()) return problem = text::kNoRecipe, std::nullopt;
    if (files.size() < 2) return problem = text::kNoRecords, std::nullopt;
    if (!out) return problem = text::kNoOut, std::nullopt;
    // The first file argument is the recipe and the rest are records, wherever the options stood
    // between them.
    c.recipe = files.front();
    c.records.assign(files.begin() + 1, files.end());
    c.out = *out;
    return c;
}

// "a.csv" gives ".", "/a.csv" gives "/" and "x/a.csv" gives "x".
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Compares device and inode, so another spelling of the path or a link to the file still matches.
// A path that stat cannot reach matches nothing.
bool SameFile(const struct stat& a, const std::string& path)
{
    struct stat b {};
    return ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Where path would be written: its folder's real path and its name.
std::string PlaceOf(const std::string& path)
{
    // Only the folder is resolved, because the file itself may not exist yet. realpath allocates
    // its result when given a null buffer, hence the free; if it fails, the folder is used as it
    // was written.
    char* real = ::realpath(FolderOf(path).c_str(), nullptr);
    const std::string folder = real ? real : FolderOf(path);
    std::free(real);
    return folder + "/" + path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
}

// Why the summary cannot be written where asked, or empty.
std::string SummaryProblem(const std::string& summary, const Command& c, const std::vector<std::string>& outputs)
{
    const std::string shown = Printable(summary);
    struct stat st {};
    // A summary that does not exist yet skips these tests. The recipe is protected in the same way
    // as the input records.
    if (::stat(summary.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Format(text::kSummaryIsFolder, {shown});
        for (const std::string& input : c.records)
            if (SameFile(st, input)) return Format(text::kSummaryIsInput, {shown});
        if (SameFile(st, c.recipe)) return Format(text::kSummaryIsInput, {shown});
    }
    // WriteWhole creates a temporary file in this folder and renames it, so the folder's
    // permissions decide, not those of an older summary.
    if (::access(FolderOf(summary).c_str(), W_OK | X_OK) != 0)
        return Format(text::kSummaryFolder, {shown, SystemReason(errno)});
    // An output of the batch would be written over it, or it over one.
    const std::string place = PlaceOf(summary);
    // Outputs may not exist yet and so have no inode to compare; their resolved places are
    // compared instead.
    for (const std::string& output : outputs) {
        std::vector<std::string> written = CompanionsOf(output);
        written.push_back(output);
        for (const std::string& w : written)
            if (PlaceOf(w) == place) return Format(text::kSummaryIsOutput, {shown});
    }
    return {};
}

// Written through a temporary file beside path, renamed over it when
// complete; the reason when it cannot be.
std::string WriteWhole(const std::string& path, const std::string& bytes)
{
    // mkostemp puts the real name in place of the X's, and the rename and unlink below use that
    // name. Being in the same folder keeps the rename within one file system.
    std::string temporary = path + ".XXXXXX";
    Fd file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return SystemReason(errno);
    int err = 0;
    // mkostemp makes a file only its owner can read, so the mode is widened. The sync comes before
    // the rename so that the final name does not come to stand for data still unwritten.
    if (::fchmod(file.get(), 0644) != 0 || !WriteAll(file.get(), bytes) || ::fsync(file.get()) != 0) err = errno;
    // Closed whether or not the writing worked, but its error counts only if nothing failed
    // earlier, so the first cause is reported.
    if (const int closed = file.Close(); err == 0) err = closed;
    if (err == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) err = errno;
    // Only the temporary file is removed; an older file at path stays as it was.
    if (err != 0) {
        ::unlink(temporary.c_str());
        return SystemReason(err);
    }
    return {};
}

// "daily" for "recipes/daily.toml".
std::string RecipeName(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // Only the last extension goes: "a.b.toml" gives "a.b". A name whose only dot comes first,
    // such as ".toml", stays whole.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

const char* ApplyUsage() { return text::kUsage; }

int RunApply(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const TApplyTerminal& terminal)
{
    // Help is recognised only as the sole argument; beside others it reaches Parse and is an
    // unknown option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << text::kUsage;
        return kAllDone;
    }
    std::string problem;
    const std::optional<Command> command = Parse(args, problem);
    if (!command) {
        err << problem << "\n" << text::kUsage;
        return kWrongCommand;
    }
    const Command& c = *command;
    // Everything that can be wrong with the command is found before any
    // record is read.
    const TRecipeRead read = ReadRecipeFile(c.recipe);
    // Printed before Ok is asked, so problems in the recipe are shown whether or not the run goes
    // on.
    for (const TRecipeProblem& p : read.problems) err << Printable(ProblemText(c.recipe, p)) << "\n";
    if (!read.Ok()) return kWrongCommand;
    const TOutputPlan plan = PlanOutputs(c.records, c.out, CompanionsOf);
    for (const std::string& p : plan.problems) err << Printable(p) << "\n";
    if (!plan.Ok()) return kWrongCommand;
    if (c.summary) {
        if (const std::string p = SummaryProblem(*c.summary, c, plan.outputs); !p.empty()) {
            err << p << "\n";
            return kWrongCommand;
        }
    }

    TBatchOptions options;
    // The user's -j comes first, then the caller's number, then the machine's own count.
    options.jobs = c.jobs > 0 ? c.jobs : terminal.cores > 0 ? terminal.cores : CoreCount();
    options.dryRun = c.dryRun;
    options.memory = terminal.memory > 0 ? terminal.memory : AvailableMemory();
    const auto start = std::chrono::steady_clock::now();
    if (terminal.progress) err << ProgressBar(0, static_cast<int>(c.records.size()), terminal.width) << std::flush;
    // Runs on the worker threads, but RunBatch makes one call at a time, so the streams need no
    // lock here. The escape sequence clears the bar, the record's line takes its place, and the
    // bar is drawn again below unless this was the last record.
    const auto finished = [&](const TBatchRecord& r, int done, int total) {
        if (terminal.progress) err << "\r\x1b[K";
        err << RecordLine(r, done, total, c.dryRun) << "\n";
        if (c.dryRun) out << RecordDetail(read.recipe, r) << std::flush;
        if (terminal.progress && done < total) err << ProgressBar(done, total, terminal.width);
        err << std::flush;
    };
    const std::vector<TBatchRecord> records =
        RunBatch(read.recipe, RecipeName(c.recipe), c.records, plan.outputs, options, finished);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out << SummaryTable(records, seconds, c.dryRun);

    int code = kAllDone;
    for (const TBatchRecord& r : records)
        if (r.status != TBatchRecord::Status::Done) code = kSomeNotDone;
    // Written after a dry run as well. If it cannot be written, the exit code says so even when
    // each record succeeded.
    if (c.summary) {
        if (const std::string why = WriteWhole(*c.summary, SummaryCsv(records, c.dryRun)); !why.empty()) {
            err << Format(text::kCannotWriteSummary, {Printable(*c.summary), why}) << "\n";
            code = kSomeNotDone;
        }
    }
    return code;
}

}  // namespace trevalon::cli
