// The history's operations read back into rules.
#include "SessionRecipe.h"

#include "data/Numbers.h"
#include "editor/EditSession.h"
#include "editor/OpBytes.h"
#include "examine/Choices.h"
#include "examine/IdenticalRuns.h"
#include "recipe/RecipeValues.h"
#include "recipe/Resolve.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace trevalon {

namespace {

namespace text {
const char* const kNotRules = "値の入力・1 点の補間・戻すなど規則にならない変更 %1 件";
const char* const kRanges = "範囲を指定した変更（定数加算・行削除・行間補間）%1 件";
const char* const kUnknown = "設定の分からない変更 %1 件";
const char* const kLost = "記録の残っていない古い変更";
const char* const kLeftOut = "は修正手順に含めていません．";
}  // namespace text

// A sealed operation's tag has this bit set, and its digest follows it.
constexpr unsigned char kSealed = 0x80;

// The reader past an operation's tag (and seal).
op::Reader ParametersOf(std::string_view op)
{
    const bool sealed = !op.empty() && (static_cast<unsigned char>(op[0]) & kSealed);
    // An unsealed operation loses 1 byte, a sealed one 1 + kSealBytes. The bound keeps substr from
    // throwing when op is shorter, down to an empty one.
    return op::Reader(op.substr(std::min(op.size(), 1 + (sealed ? op::kSealBytes : 0))));
}

// Turns operations, given in the order made, into rules in out, or counts them there when they
// make none. Add unpacks groups and catches decoding errors, Read decodes one change and checks
// its settings against the choices offered, and ReadRange decodes the changes bound to a range.
// The reader moves forward field by field, so a field that is not used must still be read.
class Writer {
public:
    Writer(const TEditSession& session, const TSessionRecipeChoice& choice)
        : names_(ChannelNames(session.Data())), choice_(choice)
    {
    }

    // One operation; a group's, each of its members.
    void Add(std::string_view op)
    {
        try {
            if (op::KindOf(op) != EditKind::Group) {
                Read(op);
                return;
            }
            op::Reader in = ParametersOf(op);
            // The group's first text is not needed, but the member count lies behind it.
            in.Text();
            const size_t members = in.Count(2, UINT32_MAX);
            // A member's errors are caught inside this call: a bad one counts once and the next is
            // still read. An error in the group's own bytes ends the group, and the rules already
            // made stay.
            for (size_t m = 0; m < members; ++m) Add(in.Text());
        } catch (const OperationError&) {
            ++out.notRules;  // bytes that are no operation make no rule
        } catch (const ConversionError&) {
            ++out.notRules;
        }
    }

    TSessionRecipe out;

private:
    TChannelRef Channel(int c) const
    {
        if (!choice_.names || c < 1 || c > static_cast<int>(names_.size())) return {c, {}};
        const std::string& name = names_[static_cast<size_t>(c - 1)];
        // ResolveChannels refuses a name that two channels share, so the number is used instead:
        // of the names A, B, A, channel 2 becomes "B" and channels 1 and 3 stay numbers.
        if (name.empty() || std::count(names_.begin(), names_.end(), name) != 1) return {c, {}};
        // Number 0 makes Find in Resolve.cpp go by the name.
        return {0, name};
    }

    void Push(TRule rule) { out.recipe.rules.push_back(std::move(rule)); }

    // A rule of several channels takes channel c when the rule before has
    // the same settings and not c yet.
    void PushJoined(TRule rule)
    {
        std::vector<TRule>& rules = out.recipe.rules;
        if (!rules.empty()) {
            TRule& last = rules.back();
            const TChannelRef c = rule.channels.front();
            // With the channels made equal, == compares the remaining settings. Repairs of channel
            // 2 and then 3 with the same settings become one rule; a second repair of 3 starts a
            // new one, as ResolveChannels refuses a channel given twice. A change in between that
            // made no rule does not prevent the joining.
            TRule same = rule;
            same.channels = last.channels;
            if (same == last && std::find(last.channels.begin(), last.channels.end(), c) == last.channels.end()) {
                last.channels.push_back(c);
                return;
            }
        }
        Push(std::move(rule));
    }

    void Read(std::string_view op)
    {
        const EditKind kind = op::KindOf(op);
        op::Reader in = ParametersOf(op);
        TRule rule;
        switch (kind) {
        case EditKind::RemoveListed: {
            // The list is read just to get past it: the rule holds the settings, not the rows
            // found.
            in.Ascending(INT32_MAX);
            // The initialisers run from left to right, so the fields are read in this order.
            const int c = in.Int(), denominator = in.Int(), maximumRun = in.Int();
            rule.kind = TRuleKind::RemoveIdenticalRuns;
            rule.tolerance = ToleranceIndexOf(denominator);
            rule.maximumRun = maximumRun;
            if (c < 1 || rule.tolerance < 0 || ChoiceIndex(kMaximumRunChoices, maximumRun) < 0) {
                ++out.unknownSettings;
                return;
            }
            rule.channels = {Channel(c)};
            // Not joined: two removals with the same settings stay two rules.
            Push(rule);
            return;
        }
        case EditKind::Spikes: {
            const int c = in.Int();
            in.Ascending(INT32_MAX);
            const double sensitivity = in.Double();
            rule.kind = TRuleKind::RepairSpikes;
            rule.halfWidth = in.Int();
            // Whole numbers within reach of an int only: the rest is no choice.
            rule.sensitivity = std::fabs(sensitivity) < 1000 ? static_cast<int>(sensitivity) : 0;
            // The comparison rejects what the line above changed: 3.5 became 3, 5000 became 0, and
            // a NaN is unequal to any number.
            if (c < 1 || sensitivity != rule.sensitivity || ChoiceIndex(kSensitivityChoices, rule.sensitivity) < 0 ||
                ChoiceIndex(kHalfWidthChoices, rule.halfWidth) < 0) {
                ++out.unknownSettings;
                return;
            }
            rule.channels = {Channel(c)};
            PushJoined(rule);
            return;
        }
        case EditKind::GapFill: {
            const int c = in.Int();
            const size_t gaps = in.Count(2, UINT32_MAX);
            // The gaps filled are skipped, two numbers at a time, to reach the longest gap behind
            // them.
            for (size_t i = 0; i < gaps; ++i) in.Int(), in.Int();
            rule.kind = TRuleKind::FillGaps;
            rule.longestGap = in.Int();
            if (c < 1 || ChoiceIndex(kLongestGapChoices, rule.longestGap) < 0) {
                ++out.unknownSettings;
                return;
            }
            rule.channels = {Channel(c)};
            PushJoined(rule);
            return;
        }
        case EditKind::Rows:
        case EditKind::Addition:
        case EditKind::DeleteRows:
            if (!choice_.ranges) {
                ++out.ranges;
                return;
            }
            ReadRange(kind, in);
            return;
        default: ++out.notRules; return;
        }
    }

    void ReadRange(EditKind kind, op::Reader& in)
    {
        TRule rule;
        if (kind == EditKind::DeleteRows) {
            rule.kind = TRuleKind::DeleteRows;
            // Deleted rows belong to no channel, so the rule's channel list stays empty.
            rule.first = in.Int(), rule.last = in.Int();
        } else {
            const int c = in.Int();
            rule.channels = {Channel(c)};
            rule.first = in.Int(), rule.last = in.Int();
            if (kind == EditKind::Rows) {
                rule.kind = TRuleKind::InterpolateRows;
            } else {
                rule.kind = TRuleKind::AddConstant;
                rule.automatic = in.Number() == 1;
                const std::string_view constant = in.Text();
                // The automatic constant is taken from the data; the one
                // typed is its number, within single precision.
                rule.constant = rule.automatic ? 0 : StrictNumber(constant);
                // 0x1.fffffep127 is the largest finite float, about 3.4e38. The negated form also
                // catches NaN, for which <= is false.
                if (!rule.automatic && !(std::fabs(rule.constant) <= 0x1.fffffep127)) {
                    ++out.notRules;
                    return;
                }
            }
        }
        Push(rule);
    }

    // The names are a copy, but the choice is held by reference and must outlive the Writer.
    const std::vector<std::string> names_;
    const TSessionRecipeChoice& choice_;
};

}  // namespace

TSessionRecipe RecipeFromSession(const TEditSession& session, const TSessionRecipeChoice& choice)
{
    Writer writer(session, choice);
    // An entry dropped is known by its operation alone (a group's holds its
    // members').
    for (const std::string& op : session.DroppedOps()) writer.Add(op);
    writer.out.dropsLost = session.DroppedOpsLost();
    // Entries from Position() on are left out: at position 3 of 5, entries 0 to 2 are read.
    for (int i = 0; i < session.Position(); ++i) {
        if (session.Entry(i).kind != EditKind::Group) {
            writer.Add(session.EntryOp(i));
            continue;
        }
        for (int m = 0; m < session.MemberCount(i); ++m) writer.Add(session.MemberOp(i, m));
    }
    return writer.out;
}

std::string LeftOutText(const TSessionRecipe& made)
{
    std::vector<std::string> parts;
    if (made.notRules > 0) parts.push_back(Format(text::kNotRules, {std::to_string(made.notRules)}));
    if (made.ranges > 0) parts.push_back(Format(text::kRanges, {std::to_string(made.ranges)}));
    if (made.unknownSettings > 0) parts.push_back(Format(text::kUnknown, {std::to_string(made.unknownSettings)}));
    if (made.dropsLost) parts.push_back(text::kLost);
    if (parts.empty()) return {};
    std::string out;
    // Two changes without a rule and lost drops make two parts with one "、" between them; the
    // shared ending follows once.
    for (size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? "、" : "") + parts[i];
    return out + text::kLeftOut;
}

}  // namespace trevalon
