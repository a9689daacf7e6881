// The rules of a recipe's TOML text, every key checked against its kind.

#include "recipe/RecipeFile.h"

#include "examine/Choices.h"
#include "recipe/RecipeKeys.h"
#include "recipe/RecipeShape.h"
#include "recipe/RecipeValues.h"

#include <toml++/toml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <span>

namespace trevalon {

using namespace recipe_keys;

namespace {

// Every text of the reader's messages.
namespace text {
// Where a text holds %1, %2 and so on, the callers hand Format the values in that order, so
// changing a text's numbering means changing its callers.
const char* const kNotToml = "TOML として読めません：";
const char* const kNoRules = "規則がありません（規則ごとに [[rule]] の表を書きます）．";
const char* const kRulesNotTables = "キー \"rule\" は [[rule]] の表で書いてください．";
const char* const kTopKey = "キー \"%1\" は使えません（規則は [[rule]] の表に書きます）．";
const char* const kNoKind = "規則の種類 \"kind\" がありません（%1 のどれか）．";
const char* const kUnknownKind = "規則の種類 %1 はありません（%2 のどれか）．";
const char* const kUnknownKey = "キー \"%1\" は %2 の規則では使えません（使えるのは %3）．";
const char* const kMissingKey = "キー \"%1\" がありません（%2 の規則に要ります）．";
const char* const kWrongType = "キー \"%1\" の値は%2で書いてください．";
const char* const kNotOffered = "キー \"%1\" の値 %2 は選べません（選べるのは %3）．";
const char* const kChannelNumber = "キー \"%1\" のチャンネル番号 %2 は 1 ～ 100 ではありません．";
const char* const kEmptyName = "キー \"%1\" のチャンネル名が空です．";
const char* const kNoChannels = "キー \"%1\" にチャンネルがありません．";
const char* const kRepeated = "キー \"%1\" にチャンネル %2 が 2 度あります．";
const char* const kDataNumber = "キー \"%1\" のデータ番号 %2 は 1 ～ 2147483647 ではありません．";
const char* const kBeyondSingle = "キー \"%1\" の値 %2 は単精度の数の範囲を超えています．";
const char* const kDeletionRange = "行削除の範囲は first ≦ last で書いてください（first = %1、last = %2）．";
const char* const kAdditionRange = "定数加算の範囲は first < last で書いてください（first = %1、last = %2）．";
const char* const kInterpolationRange =
    "行間補間は before と after の間にデータがあるように書いてください（before = %1、after = %2）．";
// These are put into %2 of kWrongType, so they are phrases and not whole sentences.
const char* const kChannelType = "チャンネル番号（整数）かチャンネル名（文字列）";
const char* const kChannelsType = "\"all\"、チャンネル番号（整数）、チャンネル名（文字列）かそれらの配列";
const char* const kIntegerType = "整数";
const char* const kStringType = "文字列";
const char* const kConstantType = "数か \"auto\"";
const char* const kTooMany = "問題が多すぎるため、ここから先は調べていません．";
}  // namespace text

// toml++ counts lines from 1. They are also the lines of the user's file, because the ASCII form
// keeps each line break.
int LineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

// A value as a message shows it.
std::string Shown(const toml::node& node)
{
    if (const auto* s = node.as_string()) return QuotedString(Shortened(s->get()));
    if (const auto* i = node.as_integer()) return std::to_string(i->get());
    if (const auto* f = node.as_floating_point()) return ConstantText(f->get());
    if (node.is_boolean()) return node.as_boolean()->get() ? "true" : "false";
    if (node.is_array()) return "[…]";
    if (node.is_table()) return "{…}";
    // TOML's dates and times end up here.
    return "…";
}

// Joins the items with ", " for the "one of these" part of a message. Callers name T themselves,
// since it cannot be deduced when an array such as kKinds is passed for the span.
template <typename T>
std::string Listed(std::span<const T> items, std::string (*shown)(const T&))
{
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + shown(items[i]);
    return out;
}
// Takes a reference, like its three neighbours, to fit the function pointer that Listed expects.
std::string ShownInt(const int& v) { return std::to_string(v); }
std::string ShownTolerance(const TToleranceChoice& c) { return QuotedString(c.text); }
std::string ShownKind(const TRuleKind& k) { return RuleKindKey(k); }
std::string ShownKey(const Key& k) { return std::string(k.name); }

// Checks rule tables one after another and gathers their problems in one list. Most checks record
// a problem and go on, so that a user sees several mistakes of a file at once. The helpers below
// need not hand failure upwards: Read judges a rule by whether the list has grown.
class RuleReader {
public:
    // Keeps a reference to the caller's list, which must outlive the reader.
    explicit RuleReader(std::vector<TRecipeProblem>& problems) : problems_(problems) {}

    bool Full() const { return problems_.size() >= kMaxRecipeProblems; }

    // Problems beyond the limit are dropped silently here; ParseRecipe adds the notice that says
    // so.
    void Problem(int line, std::string_view key, std::string message)
    {
        if (!Full()) problems_.push_back({line, std::string(key), std::move(message)});
    }

    // One [[rule]] table; false when it has a problem.
    bool Read(const toml::table& table, int line, TRule& rule)
    {
        // The count at the start decides the result at the end. This needs a list that is not yet
        // full: at the limit a dropped problem would leave the count unchanged and the rule would
        // pass. ReadRules therefore tests Full before each call.
        const size_t before = problems_.size();
        rule = TRule{};
        rule.line = line;
        const toml::node* kind = table.get(kKind);
        const std::string kinds = Listed<TRuleKind>(kKinds, ShownKind);
        // Without a kind there is no set of keys to check the others against, so the rule is given
        // up at this one problem.
        if (!kind) {
            Problem(line, kKind, Format(text::kNoKind, {kinds}));
            return false;
        }
        // Null when the kind is no string; the search is then skipped and the value is reported
        // like an unknown kind.
        const auto* name = kind->as_string();
        const auto* found = name ? std::find_if(std::begin(kKinds), std::end(kKinds),
                                                [&](TRuleKind k) { return name->get() == RuleKindKey(k); })
                                 : std::end(kKinds);
        if (found == std::end(kKinds)) {
            Problem(LineOf(*kind), kKind, Format(text::kUnknownKind, {Shown(*kind), kinds}));
            return false;
        }
        rule.kind = *found;
        const std::span<const Key> keys = KeysOf(rule.kind);
        // The table yields its keys in sorted order, not as the file has them. No check inside
        // this loop may count on another key having been read.
        for (auto&& [key, value] : table) {
            const std::string_view keyName = key.str();  // clang 14 captures no structured binding
            if (keyName == kKind) continue;
            const auto known = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return k.name == keyName; });
            // An unknown key spoils the rule, but the remaining keys are still looked at.
            if (known == keys.end()) {
                Problem(static_cast<int>(key.source().begin.line), key.str(),
                        Format(text::kUnknownKey,
                               {Shortened(key.str()), RuleKindKey(rule.kind), Listed<Key>(keys, ShownKey)}));
                continue;
            }
            Fill(rule, *known, value);
        }
        // Each key of the kind is required; none has a default. A key that is present with a bad
        // value is found here and so not reported a second time. A missing key has no line of its
        // own and gets that of the table.
        for (const Key& k : keys)
            if (!table.get(k.name)) Problem(line, k.name, Format(text::kMissingKey, {std::string(k.name), RuleKindKey(rule.kind)}));
        // Waits until the loop is done, as the two ends may come in either order, and compares
        // them only if both hold a data number.
        if (rule.first > 0 && rule.last > 0) CheckRange(rule, table);
        return problems_.size() == before;
    }

private:
    // Points at the value's own line, which in an array over several lines may lie below the key.
    void WrongType(const Key& key, const toml::node& value, const std::string& what)
    {
        Problem(LineOf(value), key.name, Format(text::kWrongType, {std::string(key.name), what}));
    }

    // A choice among values; false (and a problem) otherwise.
    bool Choice(const Key& key, const toml::node& value, std::span<const int> choices, int& out)
    {
        const std::string offered = Listed<int>(choices, ShownInt);
        const auto* v = value.as_integer();
        if (!v) {
            WrongType(key, value, std::string(text::kIntegerType) + "（" + offered + " のどれか）");
            return false;
        }
        // The bounds come before the cast: 4294967301 cut down to an int would become 5 and could
        // pass for an offered value.
        if (v->get() < INT_MIN || v->get() > INT_MAX || ChoiceIndex(choices, static_cast<int>(v->get())) < 0) {
            Problem(LineOf(value), key.name, Format(text::kNotOffered, {std::string(key.name), Shown(value), offered}));
            return false;
        }
        out = static_cast<int>(v->get());
        return true;
    }

    // Accepts 1 to INT_MAX and leaves out untouched otherwise, so a refused end is not taken for a
    // number by the range check.
    bool DataNumber(const Key& key, const toml::node& value, int& out)
    {
        const auto* v = value.as_integer();
        if (!v) {
            WrongType(key, value, text::kIntegerType);
            return false;
        }
        if (v->get() < 1 || v->get() > INT_MAX) {
            Problem(LineOf(value), key.name, Format(text::kDataNumber, {std::string(key.name), Shown(value)}));
            return false;
        }
        out = static_cast<int>(v->get());
        return true;
    }

    // A channel by number or by name; false (and a problem) otherwise.
    bool Channel(const Key& key, const toml::node& value, TChannelRef& out)
    {
        if (const auto* v = value.as_integer()) {
            if (v->get() < 1 || v->get() > 100) {
                Problem(LineOf(value), key.name, Format(text::kChannelNumber, {std::string(key.name), Shown(value)}));
                return false;
            }
            // Exactly one half of the reference is set: a number above 0 with an empty name, or 0
            // with a name. The writer and the test for repeats tell the two apart by number > 0.
            out = {static_cast<int>(v->get()), {}};
            return true;
        }
        if (const auto* s = value.as_string()) {
            // A name of spaces and tabs alone counts as empty. Other names are kept as written,
            // with blanks at their ends.
            if (s->get().find_first_not_of(" \t") == std::string::npos) {
                Problem(LineOf(value), key.name, Format(text::kEmptyName, {std::string(key.name)}));
                return false;
            }
            out = {0, s->get()};
            return true;
        }
        // Channels calls this for its values too, so the slot decides which forms the message
        // offers.
        WrongType(key, value, key.slot == Slot::Channel ? text::kChannelType : text::kChannelsType);
        return false;
    }

    // Takes "all", a single channel or an array. It appends to rule.channels, which Read has
    // cleared; TOML allows a key only once in a table, so nothing is appended twice.
    void Channels(TRule& rule, const Key& key, const toml::node& value)
    {
        // Only the bare string means all channels. Inside an array "all" goes through Channel and
        // becomes a channel of that name.
        if (const auto* s = value.as_string(); s && s->get() == kAll) {
            rule.allChannels = true;
            return;
        }
        const toml::array* list = value.as_array();
        if (!list) {
            TChannelRef c;
            if (Channel(key, value, c)) rule.channels.push_back(std::move(c));
            return;
        }
        // The loop below then has nothing to do, so the empty list gives just this one problem.
        if (list->empty()) Problem(LineOf(value), key.name, Format(text::kNoChannels, {std::string(key.name)}));
        // Numbers are compared with numbers and names with names. Which number a name belongs to
        // is not known here, so [3, "温度"] passes even if both mean one channel.
        std::set<int> numbers;
        std::set<std::string> names;
        for (const toml::node& item : *list) {
            TChannelRef c;
            if (!Channel(key, item, c)) continue;
            // insert reports false for a value already in the set. The first mention stays in the
            // rule and the later one is reported: [1, 2, 1] gives a problem at the third item.
            if (c.number > 0 ? !numbers.insert(c.number).second : !names.insert(c.name).second) {
                Problem(LineOf(item), key.name, Format(text::kRepeated, {std::string(key.name), Shown(item)}));
                continue;
            }
            rule.channels.push_back(std::move(c));
        }
    }

    // Accepts "auto", an integer or a floating-point number; another string is a wrong type, not
    // an unknown choice.
    void Constant(TRule& rule, const Key& key, const toml::node& value)
    {
        if (const auto* s = value.as_string(); s && s->get() == kAuto) {
            rule.automatic = true;
            return;
        }
        double x = 0;
        if (const auto* i = value.as_integer()) {
            // An integer is accepted too, so that 5 need not be written as 5.0. Beyond 2^53 the
            // conversion may round.
            x = static_cast<double>(i->get());
        } else if (const auto* f = value.as_floating_point()) {
            x = f->get();
        } else {
            WrongType(key, value, text::kConstantType);
            return;
        }
        // From halfway between the largest float and 2^128 on, the
        // addition would refuse it.
        if (!(std::fabs(x) < 0x1.ffffffp127)) {
            // The test is written as "not less than" because TOML allows nan, for which each
            // ordering comparison is false; a plain >= would let it through.
            Problem(LineOf(value), key.name, Format(text::kBeyondSingle, {std::string(key.name), Shown(value)}));
            return;
        }
        rule.constant = x;
    }

    // Sends a value to the check for its slot. Results are not looked at, since a failed check has
    // recorded its problem and Read sees that. A new Slot needs a case here and one in the
    // writer's Value.
    void Fill(TRule& rule, const Key& key, const toml::node& value)
    {
        switch (key.slot) {
        case Slot::Channel: {
            TChannelRef c;
            if (Channel(key, value, c)) rule.channels = {std::move(c)};
            return;
        }
        case Slot::Channels: Channels(rule, key, value); return;
        case Slot::Tolerance: {
            const auto* s = value.as_string();
            // Built before the type is known, as both messages list the choices.
            const std::string offered = Listed<TToleranceChoice>(kToleranceChoices, ShownTolerance);
            if (!s) {
                WrongType(key, value, std::string(text::kStringType) + "（" + offered + " のどれか）");
            } else if ((rule.tolerance = ToleranceIndex(s->get())) < 0) {
                // rule.tolerance now holds a negative index. That does no harm to the recipe,
                // because Read returns false and the rule is dropped.
                Problem(LineOf(value), key.name, Format(text::kNotOffered, {std::string(key.name), Shown(value), offered}));
            }
            return;
        }
        case Slot::MaximumRun: Choice(key, value, kMaximumRunChoices, rule.maximumRun); return;
        case Slot::Sensitivity: Choice(key, value, kSensitivityChoices, rule.sensitivity); return;
        case Slot::HalfWidth: Choice(key, value, kHalfWidthChoices, rule.halfWidth); return;
        case Slot::LongestGap: Choice(key, value, kLongestGapChoices, rule.longestGap); return;
        case Slot::First: DataNumber(key, value, rule.first); return;
        case Slot::Last: DataNumber(key, value, rule.last); return;
        case Slot::Constant: Constant(rule, key, value); return;
        }
    }

    // The range's ends in order; the problem stands at the second end.
    void CheckRange(const TRule& rule, const toml::table& table)
    {
        // Both ends are shown in each message, though it stands at only one of them.
        const std::string first = std::to_string(rule.first), last = std::to_string(rule.last);
        const std::span<const Key> keys = KeysOf(rule.kind);
        // Finds the key by its slot because its name differs: "last" for two of the kinds, "after"
        // for interpolation. The result is used unchecked, here and in the table lookup below, so
        // call this only for a kind with a Last slot whose key is in the table.
        const Key& end = *std::find_if(keys.begin(), keys.end(), [](const Key& k) { return k.slot == Slot::Last; });
        const int line = LineOf(*table.get(end.name));
        // Deleting a single row is allowed: first = 5, last = 5 passes, 6 and 5 does not.
        if (rule.kind == TRuleKind::DeleteRows && rule.first > rule.last)
            Problem(line, end.name, Format(text::kDeletionRange, {first, last}));
        // Here equal ends are refused as well, so the range spans at least two data.
        if (rule.kind == TRuleKind::AddConstant && rule.first >= rule.last)
            Problem(line, end.name, Format(text::kAdditionRange, {first, last}));
        // At least one datum must lie between the two that are kept: 10 and 12 leave 11 to be
        // written, while 10 and 11 leave none.
        if (rule.kind == TRuleKind::InterpolateRows && int64_t{rule.last} - rule.first < 2)
            Problem(line, end.name, Format(text::kInterpolationRange, {first, last}));
    }

    std::vector<TRecipeProblem>& problems_;
};

// Looks at the top-level keys first, then at the rules. A stray key such as a misspelt table name
// is reported without stopping the rules from being checked.
void ReadRules(const toml::table& root, TRecipeRead& out)
{
    RuleReader reader(out.problems);
    for (auto&& [key, value] : root) {
        if (key.str() != kRule)
            reader.Problem(static_cast<int>(key.source().begin.line), key.str(),
                           Format(text::kTopKey, {Shortened(key.str())}));
    }
    const toml::node* rules = root.get(kRule);
    if (!rules) {
        reader.Problem(0, kRule, text::kNoRules);
        return;
    }
    // An array made up only of tables is needed, since as_table below is dereferenced without a
    // test. An empty array fails this too and is reported as having no rules.
    const toml::array* list = rules->as_array();
    if (!list || !list->is_array_of_tables()) {
        reader.Problem(LineOf(*rules), kRule, list && list->empty() ? text::kNoRules : text::kRulesNotTables);
        return;
    }
    for (const toml::node& item : *list) {
        // Needed for more than speed: Read cannot tell a good rule from a bad one once the list is
        // full.
        if (reader.Full()) break;
        TRule rule;
        // Rules are kept in file order, which is the order they are applied in.
        if (reader.Read(*item.as_table(), LineOf(item), rule)) out.recipe.rules.push_back(std::move(rule));
    }
}

}  // namespace

// Works in three stages: the text is brought to ASCII, parsed as TOML, then checked rule by rule.
// Failure in either of the first two gives a single problem and ends the reading, as there is no
// table to check; only the third gathers several.
TRecipeRead ParseRecipe(std::string_view text)
{
    TRecipeRead out;
    std::string ascii;
    if (std::optional<TRecipeProblem> shape = AsciiRecipeText(text, ascii)) {
        out.problems.push_back(std::move(*shape));
        return out;
    }
    toml::table root;
    try {
        // Parses the ASCII form and not the text given. The escapes in it turn back into the
        // original characters, so names arrive as the user wrote them.
        root = toml::parse(ascii);
    } catch (const toml::parse_error& e) {
        out.problems.push_back({static_cast<int>(e.source().begin.line), {},
                                text::kNotToml + std::string(e.description())});
        return out;
    }
    ReadRules(root, out);
    // Problems are found out of order, with top-level keys first and the keys of a table sorted by
    // name. The stable sort keeps those of one line in the order they were found.
    std::stable_sort(out.problems.begin(), out.problems.end(),
                     [](const TRecipeProblem& a, const TRecipeProblem& b) { return a.line < b.line; });
    if (out.problems.size() >= kMaxRecipeProblems) out.problems.push_back({0, {}, text::kTooMany});
    // Rules read before or after a faulty one are thrown away, so a caller cannot apply half a
    // recipe.
    if (!out.Ok()) out.recipe = {};
    return out;
}

}  // namespace trevalon
