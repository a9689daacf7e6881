// A recipe's rules made through the session, each as its window makes it.
#include "Apply.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "editor/Corrections.h"
#include "editor/EditSession.h"
#include "examine/Choices.h"
#include "examine/Gaps.h"
#include "examine/IdenticalRuns.h"
#include "examine/Spikes.h"
#include "recipe/RecipeValues.h"
#include "recipe/Resolve.h"

#include <chrono>
#include <numeric>
#include <string>

namespace trevalon {

namespace {

namespace text {
const char* const kTitle = "修正手順 %1";
const char* const kBeyondRecord = "データ %1 はこの記録にありません（%2 データです）．";
const char* const kNoNeighbours = "自動の定数にはデータ %1 の前後のデータが要ります（この記録は %2 データです）．";
const char* const kOnChannel = "チャンネル %1 を修正できません（%2）．";
const char* const kCancelled = "中止しました．";
const char* const kRemoved = "%1 行を削除";
const char* const kNothingListed = "削除する同一データはありません";
const char* const kSpikes = "スパイク %1 個を補間";
const char* const kSpikesAtEnds = "（最初か最後のデータに接する %1 個は残す）";
const char* const kNoSpikes = "スパイクはありません";
const char* const kGaps = "欠測 %1 か所（%2 個）を補間";
const char* const kGapsLeft = "（%1 か所、%2 個は残す）";
const char* const kNoGaps = "補間する欠測はありません";
const char* const kWritten = "値 %1 個を書き換え";
const char* const kSame = "値は変わりません";
}  // namespace text

// The one place the spike test is called: its listed data numbers.
std::vector<int> ListedSpikes(const TMeasureSet& data, int channel, int sensitivity, int halfWidth)
{
    const SpikeFindings found = FindSpikes(data, channel, sensitivity, halfWidth);
    std::vector<int> numbers;
    numbers.reserve(found.entries.size());
    for (const SpikeEntry& e : found.entries) numbers.push_back(e.data);
    return numbers;
}

std::string Quantity(int n) { return std::to_string(n); }

// A rule's data numbers held against the record as it is before any rule:
// the refusal, or empty.
std::string RangeProblem(const TRule& rule, int n)
{
    const auto beyond = [n](int k) { return Format(text::kBeyondRecord, {Quantity(k), Quantity(n)}); };
    switch (rule.kind) {
    case TRuleKind::DeleteRows:
        if (rule.last > n) return beyond(rule.last);
        break;
    case TRuleKind::AddConstant:
        if (rule.last > n) return beyond(rule.last);
        // The automatic constant needs a data on each side of the rows, so first is at least 2 and
        // last at most n − 1. With n = 100, rows 1 to 5 are refused naming data 1, rows 50 to 100
        // naming data 100.
        if (rule.automatic && (rule.first < 2 || rule.last >= n))
            return Format(text::kNoNeighbours, {rule.first < 2 ? Quantity(rule.first) : Quantity(rule.last), Quantity(n)});
        break;
    case TRuleKind::InterpolateRows:
        if (rule.last > n) return beyond(rule.last);
        break;
    // The other kinds search for their rows themselves and carry no data numbers to check.
    default: break;
    }
    return {};
}

// A rule's steps: one per channel (row deletion: one).
int StepsOf(const std::vector<int>& channels) { return std::max<int>(1, static_cast<int>(channels.size())); }

// Adds the seconds it lives to a sum.
class Stopwatch {
public:
    explicit Stopwatch(double& sum) : sum_(sum), start_(std::chrono::steady_clock::now()) {}
    // Adding in the destructor counts the time even when the search leaves by an exception. The
    // sum has to outlive the stopwatch.
    ~Stopwatch() { sum_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    double& sum_;
    std::chrono::steady_clock::time_point start_;
};

// Hears whether the session made a change.
class MadeListener : public IEditListener {
public:
    void AfterChange(const TChange& change) override
    {
        // Changes with another cause, and failed ones, don't count as the rule's work.
        if (change.cause == TChange::Cause::Made && !change.failed) ++made;
    }
    int made = 0;
};

// A rule refused on one of its channels.
struct ChannelRefused {
    int channel;
    std::string why;
};

// Carries out the rules one at a time and fills in their outcomes. One runner serves the whole
// recipe, so the progress count runs on from rule to rule. It keeps references to the session and
// the progress function, which must outlive it.
class RuleRunner {
public:
    RuleRunner(TEditSession& session, const ApplyProgress& progress, int total)
        : session_(session), progress_(progress), total_(total)
    {
    }

    // False when the progress cancelled.
    bool Run(const TRule& rule, const std::vector<int>& channels, TRuleOutcome& out)
    {
        out.kind = rule.kind;
        out.channels = channels;
        const TSubscription hearing = session_.Subscribe(&made_);
        // Counted from zero for each rule, so that out.changed tells of this rule's changes and
        // not of an earlier one's.
        made_.made = 0;
        // Row deletion works on whole rows and has its one step here. A CorrectionRefused from it
        // passes on unwrapped, as there is no channel to name.
        if (rule.kind == TRuleKind::DeleteRows) {
            if (!Step()) return false;
            // The rows removed are taken from the fall in the record's length, not from the rule's
            // numbers.
            const int before = Data().DataCount();
            session_.DeleteRows(rule.first, rule.last);
            out.rowsRemoved = before - Data().DataCount();
        }
        for (const int c : channels) {
            if (!Step()) return false;
            try {
                OnChannel(rule, c, out);
            } catch (const CorrectionRefused& e) {
                // The channel is added here, where it is still known; ApplyRecipe makes the
                // refusal text from both.
                throw ChannelRefused{c, e.what()};
            } catch (const ConversionError& e) {
                throw ChannelRefused{c, e.what()};
            }
        }
        out.changed = made_.made > 0;
        return true;
    }

private:
    const TMeasureSet& Data() const { return session_.Data(); }

    bool Step()
    {
        // Asked before the work of a step, with the number of steps already behind it: four steps
        // in all report 0, 1, 2 and 3 of 4. Without a progress function the run goes on.
        const bool go = !progress_ || progress_(done_, total_);
        ++done_;
        return go;
    }

    // Whether the last session call made a change.
    bool Made()
    {
        // Moves the mark up to the present count, so the answer holds once: ask right after the
        // session call it is about, and a second time only after another call.
        const bool made = made_.made > counted_;
        counted_ = made_.made;
        return made;
    }

    void OnChannel(const TRule& rule, int c, TRuleOutcome& out)
    {
        // Run has set made_.made back to 0 while counted_ may still hold an earlier rule's count.
        // Left at 3, it would hide this rule's first change, as 1 > 3 is false.
        counted_ = made_.made;
        switch (rule.kind) {
        // rule.tolerance is an index into kToleranceChoices and has to lie within it. The search
        // takes the choice's fraction, the session its denominator.
        case TRuleKind::RemoveIdenticalRuns: {
            // The window's テスト, then 削除 when anything is listed.
            const TToleranceChoice& t = kToleranceChoices[static_cast<size_t>(rule.tolerance)];
            std::vector<int> listed;
            {
                // The block ends the stopwatch before the session is called, so findSeconds holds
                // the searching alone, summed over the channels.
                const Stopwatch finding(out.findSeconds);
                listed = FindIdenticalRuns(Data(), c, t.fraction, rule.maximumRun).DataNumbers();
            }
            if (listed.empty()) return;
            // Removal shortens the record itself, so the next channel is searched in what this one
            // left. A record going from 1000 to 990 and then to 985 data adds 10 and 5.
            const int before = Data().DataCount();
            session_.RemoveListed(std::move(listed), {c, kToleranceChoices[rule.tolerance].denominator, rule.maximumRun});
            out.rowsRemoved += before - Data().DataCount();
            return;
        }
        case TRuleKind::RepairSpikes: {
            // The window's テスト, then 補　間 of every listed run.
            std::vector<int> listed;
            {
                const Stopwatch finding(out.findSeconds);
                listed = ListedSpikes(Data(), c, rule.sensitivity, rule.halfWidth);
            }
            // Counted before anything is repaired, so it includes the spikes the session then
            // leaves alone.
            out.spikesFound += static_cast<int>(listed.size());
            if (listed.empty()) return;
            const TEditSession::SpikeRepair r =
                session_.RepairSpikes(c, std::move(listed), {static_cast<double>(rule.sensitivity), rule.halfWidth});
            // The listed spikes the session left as they were, which OutcomeText reports as
            // touching the first or last data.
            out.spikesAtEnds += r.refused;
            // Repairs count only if the session reported a change; otherwise both sums stay as
            // they were.
            if (Made()) {
                out.spikesRepaired += r.repaired;
                out.valuesWritten += r.repaired;
            }
            return;
        }
        case TRuleKind::FillGaps: {
            TGapPlan plan;
            {
                const Stopwatch finding(out.findSeconds);
                plan = PlanGapFill(Data(), c, rule.longestGap);
            }
            std::vector<TGapEnds> ends;
            // Only the gaps the plan marks as filled go to the session, each as the data numbers
            // before and after it.
            for (const TGap& g : plan.gaps)
                if (g.fate == TGapFate::Filled) ends.push_back({g.Before(), g.After()});
            // Added before the early return, so gaps left alone are reported even when none is
            // filled.
            out.gapsLeft += plan.leftGaps;
            out.gapCellsLeft += plan.leftCells;
            if (ends.empty()) return;
            const int written = session_.FillGaps(c, std::move(ends), rule.longestGap);
            // The plan's totals are taken over only once the session has written something; the
            // values written are the session's own count.
            if (written > 0) {
                out.gapsFilled += plan.filledGaps;
                out.gapCellsFilled += plan.filledCells;
                out.valuesWritten += written;
            }
            return;
        }
        case TRuleKind::AddConstant:
            // As the data table types it: the constant's shortest text (the
            // automatic one takes its constant from the data).
            session_.AddConstant(c, rule.first, rule.last, rule.automatic ? "0" : ConstantText(rule.constant),
                                 rule.automatic);
            // Both ends are written: rows 5 to 8 make 8 − 5 + 1 = 4 values.
            if (Made()) out.valuesWritten += rule.last - rule.first + 1;
            return;
        case TRuleKind::InterpolateRows:
            session_.InterpolateRows(c, rule.first, rule.last);
            // The first and last rows are the ends interpolated between and keep their values:
            // rows 5 to 8 write 6 and 7, so 8 − 5 − 1 = 2.
            if (Made()) out.valuesWritten += rule.last - rule.first - 1;
            return;
        // Already done in Run, before its loop over the channels.
        case TRuleKind::DeleteRows: return;
        }
    }

    TEditSession& session_;
    const ApplyProgress& progress_;
    const int total_;
    int done_ = 0;
    MadeListener made_;
    // The value of made_.made up to which changes have been accounted for by Made.
    int counted_ = 0;
};

}  // namespace

// Gives 0 for a refused or cancelled recipe, whose outcomes ApplyRecipe has cleared.
int TApplyReport::ValuesWritten() const
{
    return std::accumulate(rules.begin(), rules.end(), 0,
                           [](int sum, const TRuleOutcome& r) { return sum + r.valuesWritten; });
}

int TApplyReport::RowsRemoved() const
{
    return std::accumulate(rules.begin(), rules.end(), 0,
                           [](int sum, const TRuleOutcome& r) { return sum + r.rowsRemoved; });
}

std::string RecipeEntryTitle(std::string_view recipeName) { return Format(text::kTitle, {std::string(recipeName)}); }

// Applies the recipe whole or not at all. Channel names and data numbers are checked before the
// session is touched; then the rules run in order inside one change group, each on the data the
// earlier ones left. A refusal or cancellation returns before the group is ended, which takes back
// what was done so far.
TApplyReport ApplyRecipe(TEditSession& session, const TRecipe& recipe, std::string_view recipeName,
                         const ApplyProgress& progress)
{
    TApplyReport report;
    const auto refuse = [&](size_t r, const std::string& why) {
        // The outcomes describe changes that won't stay, so they go. Rules are numbered from 1 in
        // the report: index 0 becomes refusedRule 1.
        report.rules.clear();
        report.refusedRule = static_cast<int>(r) + 1;
        report.refusal = RuleReference(recipe.rules[r], report.refusedRule) + "：" + why;
        return report;
    };
    const TResolvedChannels resolved = ResolveChannels(recipe, ChannelNames(session.Data()));
    if (!resolved.Ok()) {
        report.refusedRule = resolved.refusedRule;
        report.refusal = resolved.refusal;
        return report;
    }
    int total = 0;
    for (size_t r = 0; r < recipe.rules.size(); ++r) {
        // Every rule is held against the record's length at the start, although an earlier rule
        // may shorten it. What the session refuses later for that reason arrives as an exception
        // in the loop below.
        if (const std::string problem = RangeProblem(recipe.rules[r], session.Data().DataCount()); !problem.empty())
            return refuse(r, problem);
        // Needs the channels resolved above; the total must match the steps Run takes, or the
        // progress would end short of it or run past it.
        total += StepsOf(resolved.channels[r]);
    }
    RuleRunner runner(session, progress, total);
    // Opened only after the checks, so a recipe refused by them never starts a group.
    TChangeGroup group(session, RecipeEntryTitle(recipeName));
    report.rules.resize(recipe.rules.size());
    for (size_t r = 0; r < recipe.rules.size(); ++r) {
        try {
            if (!runner.Run(recipe.rules[r], resolved.channels[r], report.rules[r])) {
                report.rules.clear();
                report.cancelled = true;
                report.refusal = text::kCancelled;
                return report;  // the group goes unended: its changes are taken back
            }
        } catch (const ChannelRefused& e) {
            return refuse(r, Format(text::kOnChannel, {Quantity(e.channel), e.why}));
        } catch (const CorrectionRefused& e) {
            return refuse(r, e.what());
        }
    }
    // Reached only when every rule has run; from here on the changes stay. report.changed is set
    // after this, so it is false in every refused or cancelled report.
    group.End();
    for (const TRuleOutcome& o : report.rules) report.changed = report.changed || o.changed;
    return report;
}

// Expects the rule together with its own outcome, and index counted from 1 as in a refusal.
std::string OutcomeText(const TRule& rule, int index, const TRuleOutcome& o)
{
    std::string out = RuleReference(rule, index) + "：";
    switch (rule.kind) {
    case TRuleKind::RemoveIdenticalRuns:
    case TRuleKind::DeleteRows:
        out += o.rowsRemoved > 0 ? Format(text::kRemoved, {Quantity(o.rowsRemoved)}) : text::kNothingListed;
        break;
    case TRuleKind::RepairSpikes:
        out += o.spikesRepaired > 0 ? Format(text::kSpikes, {Quantity(o.spikesRepaired)}) : text::kNoSpikes;
        if (o.spikesAtEnds > 0) out += Format(text::kSpikesAtEnds, {Quantity(o.spikesAtEnds)});
        break;
    case TRuleKind::FillGaps:
        out += o.gapsFilled > 0 ? Format(text::kGaps, {Quantity(o.gapsFilled), Quantity(o.gapCellsFilled)})
                                : text::kNoGaps;
        if (o.gapsLeft > 0) out += Format(text::kGapsLeft, {Quantity(o.gapsLeft), Quantity(o.gapCellsLeft)});
        break;
    case TRuleKind::AddConstant:
    case TRuleKind::InterpolateRows:
        // Channels where nothing changed add no values: rows 5 to 8 raised on two channels, one of
        // them unchanged, read as 4.
        out += o.changed ? Format(text::kWritten, {Quantity(o.valuesWritten)}) : text::kSame;
        break;
    }
    return out;
}

}  // namespace trevalon
