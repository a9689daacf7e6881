// Each kind's encoder, replay, words and title, then the table of kinds.
#include "ChangeKinds.h"

#include "data/MeasureSet.h"
#include "editor/EditSession.h"
#include "editor/OpBytes.h"

#include <charconv>
#include <cmath>

namespace trevalon {

namespace {

// An operation of the kind begun: its tag (the table below), and room for
// the parameters (about params bytes) and for its seal, so that sealing
// it moves no byte to new memory.
std::string Start(EditKind kind, size_t params = 16)
{
    std::string out;
    out.reserve(1 + op::kSealBytes + params);
    out += static_cast<char>(KindInfo(kind).tag);
    return out;
}

// The count at this moment of the replay. Row deletions change it, so operations must be replayed
// in the order they were made for the bounds taken from it to fit.
int DataCount(const TEditSession& s) { return s.Data().DataCount(); }

std::string Number(int64_t v) { return std::to_string(v); }

std::string Decimal(double v)
{
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // 0.1 as "0.1", whatever the locale. 32 bytes hold the longest such text.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Leaves the parameters unread; the words functions do not call End, so what remains does not
// matter to them.
std::string NoWords(op::Reader&) { return {}; }

// "行間補間 223 ～ 232（2 チャンネル）", "行削除 10".
std::string RangeTitle(const THistoryInfo& info)
{
    std::string title = KindName(info.kind) + " " + Number(info.first);
    // A single data is named once: first 10 and last 10 give "10", not a range. A channel of 0
    // adds no channel part, as for a change of whole rows.
    if (info.last != info.first) title += " ～ " + Number(info.last);
    if (info.channel > 0) title += "（" + Number(info.channel) + " チャンネル）";
    return title;
}

// --- Typed ------------------------------------------------------------------------

void ReplayTyped(TEditSession& s, op::Reader& in)
{
    // Initializers in one declaration run left to right, so the channel is read before the data.
    // Reading both inside the call's argument list would leave the order open.
    const int c = in.Int(), k = in.Int();
    const std::string_view text = in.Text();
    // Comes before the session is called, here and in the other replays, so an operation refused
    // at its end has changed nothing.
    in.End();
    s.Type(c, k, text);
}

std::string TypedWords(op::Reader& in)
{
    // Channel and data are read just to get past them to the text; RangeTitle already names them.
    in.Int(), in.Int();
    return std::string(in.Text());
}

// --- Point ------------------------------------------------------------------------

void ReplayPoint(TEditSession& s, op::Reader& in)
{
    const int c = in.Int(), k = in.Int();
    in.End();
    s.InterpolatePoint(c, k);
}

// --- Rows -------------------------------------------------------------------------

void ReplayRows(TEditSession& s, op::Reader& in)
{
    const int c = in.Int(), before = in.Int(), after = in.Int();
    in.End();
    s.InterpolateRows(c, before, after);
}

std::string RowsWords(op::Reader& in)
{
    in.Int();
    const int before = in.Int(), after = in.Int();
    return "前=" + Number(before) + " 後=" + Number(after);
}

// --- Addition ----------------------------------------------------------------------

struct AdditionOp {
    int c, first, last;
    bool automatic;
    std::string_view constant;
};

// Shared by replay and words, so the order of the fields stands once here and once in the encoder
// op::Addition. The constant is a view and lives no longer than the operation's bytes.
AdditionOp ReadAddition(op::Reader& in)
{
    AdditionOp a{};
    a.c = in.Int(), a.first = in.Int(), a.last = in.Int();
    const uint64_t automatic = in.Number();
    // A flag other than 0 or 1 is refused, not taken as true.
    if (automatic > 1) throw OperationError("定数自動設定の指定が正しくありません");
    a.automatic = automatic == 1;
    a.constant = in.Text();
    return a;
}

void ReplayAddition(TEditSession& s, op::Reader& in)
{
    const AdditionOp a = ReadAddition(in);
    in.End();
    s.AddConstant(a.c, a.first, a.last, a.constant, a.automatic);
}

std::string AdditionWords(op::Reader& in)
{
    const AdditionOp a = ReadAddition(in);
    return "定数=" + std::string(a.constant) + " 自動=" + (a.automatic ? "はい" : "いいえ");
}

// --- Revert ------------------------------------------------------------------------

void ReplayRevert(TEditSession& s, op::Reader& in)
{
    TRevertBuffer buffer;
    buffer.channel = in.Int();
    buffer.firstData = in.Int();
    // Bounded by the session's data count, since one channel cannot give back more values than it
    // has data.
    const size_t n = in.Count(4, static_cast<uint64_t>(DataCount(s)));
    buffer.values.resize(n);
    for (float& v : buffer.values) v = in.Float();
    in.End();
    // The encoder writes neither count nor ready: count comes from the number of values, and ready
    // is set by hand because the buffer is complete now.
    buffer.count = static_cast<int>(n);
    buffer.ready = true;
    // RevertWith reports a misfit by returning false; thrown here, it stops the replay instead of
    // passing as a change made.
    if (!s.RevertWith(buffer)) throw OperationError("戻す値が記録のデータに合いません");
}

// --- DeleteRows --------------------------------------------------------------------

void ReplayDeleteRows(TEditSession& s, op::Reader& in)
{
    const int first = in.Int(), last = in.Int();
    in.End();
    s.DeleteRows(first, last);
}

// --- RemoveListed ------------------------------------------------------------------

TRunSettings ReadRunSettings(op::Reader& in)
{
    // The comma operator keeps the order channel, tolerance, maximum run, which op::RemoveListed
    // writes.
    TRunSettings r;
    r.channel = in.Int(), r.tolerance = in.Int(), r.maximumRun = in.Int();
    return r;
}

void ReplayRemoveListed(TEditSession& s, op::Reader& in)
{
    // The row numbers come before the settings here, while a spike repair has its channel in front
    // of its list.
    const std::vector<int> numbers = in.Ascending(DataCount(s));
    const TRunSettings settings = ReadRunSettings(in);
    in.End();
    s.RemoveListed(numbers, settings);
}

std::string RemoveListedWords(op::Reader& in)
{
    // Read to move past the list. There is no session to take a bound from, so the largest int
    // serves.
    in.Ascending(INT32_MAX);
    const TRunSettings r = ReadRunSettings(in);
    // Channel 0 means the settings are not known, so no words are given. With tolerance 500 the
    // text below reads "許容=1/500".
    if (r.channel == 0) return {};
    return "判定チャンネル=" + Number(r.channel) + " 許容=1/" + Number(r.tolerance) + " 最大連続=" + Number(r.maximumRun);
}

std::string RemoveListedTitle(const THistoryInfo& info)
{
    // Counts rows instead of naming a range, because the removed rows need not lie side by side.
    return KindName(info.kind) + " " + Number(info.count) + " 行";
}

// --- Spikes ------------------------------------------------------------------------

TSpikeSettings ReadSpikeSettings(op::Reader& in)
{
    TSpikeSettings r;
    r.sensitivity = in.Double();
    r.halfWidth = in.Int();
    return r;
}

void ReplaySpikes(TEditSession& s, op::Reader& in)
{
    const int c = in.Int();
    const std::vector<int> numbers = in.Ascending(DataCount(s));
    const TSpikeSettings settings = ReadSpikeSettings(in);
    in.End();
    s.RepairSpikes(c, numbers, settings);
}

std::string SpikesWords(op::Reader& in)
{
    in.Int();
    in.Ascending(INT32_MAX);
    const TSpikeSettings r = ReadSpikeSettings(in);
    // Written as !(x > 0) so that a NaN is caught along with 0 and negative values; isfinite then
    // rules out infinity. A sensitivity of 4.5 and a half width of 3 give "感度=4.5 半幅=3".
    if (!(r.sensitivity > 0) || !std::isfinite(r.sensitivity)) return {};
    return "感度=" + Decimal(r.sensitivity) + " 半幅=" + Number(r.halfWidth);
}

// --- GapFill -----------------------------------------------------------------------

struct GapOp {
    int c;
    std::vector<TGapEnds> gaps;
    int longest;
};

GapOp ReadGaps(op::Reader& in, int most)
{
    GapOp g{};
    g.c = in.Int();
    // A negative most becomes 0 first; cast straight to uint64_t it would turn into a huge bound.
    g.gaps.resize(in.Count(2, static_cast<uint64_t>(std::max(most, 0))));
    for (TGapEnds& gap : g.gaps) gap.before = in.Int(), gap.after = in.Int();
    g.longest = in.Int();
    return g;
}

void ReplayGapFill(TEditSession& s, op::Reader& in)
{
    const GapOp g = ReadGaps(in, DataCount(s));
    in.End();
    // A repair without gaps is refused before the session is called. GapFillWords has no such test
    // and says "欠測=0".
    if (g.gaps.empty()) throw OperationError("埋める欠測がありません");
    s.FillGaps(g.c, g.gaps, g.longest);
}

std::string GapFillWords(op::Reader& in)
{
    const GapOp g = ReadGaps(in, INT32_MAX);
    std::string words = "欠測=" + Number(static_cast<int64_t>(g.gaps.size()));
    // A longest of 0 or less is left out of the words.
    if (g.longest > 0) words += " 最長=" + Number(g.longest);
    return words;
}

// --- Group -------------------------------------------------------------------------

struct GroupOp {
    std::string_view title;
    std::vector<std::string_view> members;
};

// Gives the title and the members as views, so the operation's bytes must outlive the result. The
// members' kinds are checked here, so a group within a group is refused before the first member is
// replayed, and for the words as well.
GroupOp ReadGroup(op::Reader& in)
{
    GroupOp g;
    g.title = in.Text();
    g.members.resize(in.Count(2, UINT32_MAX));
    for (std::string_view& m : g.members) {
        m = in.Text();
        if (op::KindOf(m) == EditKind::Group) throw OperationError("まとめた変更の中にまとめた変更があります");
    }
    return g;
}

void ReplayGroup(TEditSession& s, op::Reader& in)
{
    const GroupOp g = ReadGroup(in);
    in.End();
    // The group's own digest is held against the group, once its members
    // (each held against its own) are made.
    s.ForgetExpectedDigest();
    TChangeGroup group(s, std::string(g.title));
    // In the stored order, since a member that deletes rows shifts the data numbers the later ones
    // refer to. If one throws, group.End() is not reached.
    for (const std::string_view m : g.members) op::Replay(s, m);
    // Set after the members, whose replays have expectations of their own, and before End, which
    // closes the group it is meant for.
    if (in.Digest()) s.ExpectDigest(*in.Digest());
    group.End();
}

std::string GroupWords(op::Reader& in) { return "変更=" + Number(static_cast<int64_t>(ReadGroup(in).members.size())); }

std::string GroupTitle(const THistoryInfo& info)
{
    // A group without a title is named by kind and count: three changes give "一括修正 3 件".
    return info.title.empty() ? KindName(info.kind) + " " + Number(info.count) + " 件" : info.title;
}

// --- The table ---------------------------------------------------------------------

constexpr TKindInfo kKinds[] = {
    {EditKind::Typed, 0, "値の入力", TMark::Typed, false, TRedraw::None, ReplayTyped, TypedWords, RangeTitle},
    {EditKind::Point, 1, "補間", TMark::Correction, false, TRedraw::Always, ReplayPoint, NoWords, RangeTitle},
    {EditKind::Rows, 2, "行間補間", TMark::Correction, false, TRedraw::Always, ReplayRows, RowsWords, RangeTitle},
    {EditKind::Addition, 3, "定数加算", TMark::Correction, false, TRedraw::Always, ReplayAddition, AdditionWords, RangeTitle},
    {EditKind::Revert, 4, "戻す", TMark::Correction, false, TRedraw::Always, ReplayRevert, NoWords, RangeTitle},
    {EditKind::DeleteRows, 5, "行削除", TMark::Correction, true, TRedraw::None, ReplayDeleteRows, NoWords, RangeTitle},
    {EditKind::RemoveListed, 6, "同一データ削除", TMark::RunRemoval, true, TRedraw::None, ReplayRemoveListed, RemoveListedWords,
     RemoveListedTitle},
    {EditKind::Spikes, 7, "スパイク補間", TMark::Correction, false, TRedraw::IfDrawn, ReplaySpikes, SpikesWords, RangeTitle},
    {EditKind::GapFill, 8, "欠測補間", TMark::Correction, false, TRedraw::IfDrawn, ReplayGapFill, GapFillWords, RangeTitle},
    {EditKind::Group, 9, "一括修正", TMark::Correction, false, TRedraw::IfDrawn, ReplayGroup, GroupWords, GroupTitle},
};

// KindInfo uses the enum value as an index, so a row out of place would give one kind the name and
// replay of another.
constexpr bool InEnumOrder()
{
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (static_cast<size_t>(kKinds[i].kind) != i) return false;
    return true;
}
static_assert(InEnumOrder(), "one row per kind, in the enum's order");

// The journal's bytes: a tag, once written, is that kind's for good.
constexpr uint8_t kPinnedTags[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
// Holds the table against a second list of the tags, so changing a tag by accident stops the
// build. A table shorter than the list fails at the last comparison; a longer one fails in the
// loop, as reading past an array is no constant expression. Tags also stay below 0x80.
constexpr bool TagsPinned()
{
    for (size_t i = 0; i < std::size(kKinds); ++i)
        if (kKinds[i].tag != kPinnedTags[i] || kKinds[i].tag >= 0x80) return false;
    return std::size(kKinds) == std::size(kPinnedTags);
}
static_assert(TagsPinned(), "the tags on disk never change; a new kind takes a new tag");

}  // namespace

std::span<const TKindInfo> Kinds() { return kKinds; }

// Indexes without a check: kind must be an enumerator that has its row, not a number cast from
// bytes. For a byte that was read, use KindOfTag.
const TKindInfo& KindInfo(EditKind kind) { return kKinds[static_cast<size_t>(kind)]; }

// Searches by tag instead of indexing, because the enum may be reordered while tags stay. The
// caller must expect nullptr for an unknown byte.
const TKindInfo* KindOfTag(uint8_t tag)
{
    for (const TKindInfo& k : kKinds)
        if (k.tag == tag) return &k;
    return nullptr;
}

std::string KindName(EditKind kind) { return KindInfo(kind).name; }
bool MovesRows(EditKind kind) { return KindInfo(kind).movesRows; }
TRedraw RedrawFor(EditKind kind) { return KindInfo(kind).redraw; }
TMark MarkFor(EditKind kind) { return KindInfo(kind).mark; }

// --- Encoders ------------------------------------------------------------------------

namespace op {

std::string Typed(int channel, int k, std::string_view text)
{
    // The reserve grows with the text. Here and in the encoders below, the order of the Put calls
    // is the format: it must match the reads in the kind's replay and words.
    std::string out = Start(EditKind::Typed, 15 + text.size());
    PutInt(out, channel);
    PutInt(out, k);
    PutText(out, text);
    return out;
}

std::string Point(int channel, int k)
{
    std::string out = Start(EditKind::Point);
    PutInt(out, channel);
    PutInt(out, k);
    return out;
}

std::string Rows(int channel, int before, int after)
{
    std::string out = Start(EditKind::Rows);
    PutInt(out, channel);
    PutInt(out, before);
    PutInt(out, after);
    return out;
}

std::string Addition(int channel, int first, int last, std::string_view constant, bool automatic)
{
    std::string out = Start(EditKind::Addition, 25 + constant.size());
    PutInt(out, channel);
    PutInt(out, first);
    PutInt(out, last);
    // Written as exactly 1 or 0, the two values ReadAddition accepts.
    PutNumber(out, automatic ? 1 : 0);
    PutText(out, constant);
    return out;
}

std::string Revert(const TRevertBuffer& buffer)
{
    // Four bytes for each float and 20 for the rest: 100 values reserve 420 beside the tag and the
    // seal.
    std::string out = Start(EditKind::Revert, 20 + 4 * buffer.values.size());
    PutInt(out, buffer.channel);
    PutInt(out, buffer.firstData);
    // The length of values is written, not buffer.count, and the replay sets count from it.
    PutNumber(out, buffer.values.size());
    for (const float v : buffer.values) PutFloat(out, v);
    return out;
}

std::string DeleteRows(int first, int last)
{
    std::string out = Start(EditKind::DeleteRows);
    PutInt(out, first);
    PutInt(out, last);
    return out;
}

std::string RemoveListed(const std::vector<int>& numbers, const TRunSettings& settings)
{
    std::string out = Start(EditKind::RemoveListed, 30 + 2 * numbers.size());
    // The list carries its own length for the reader, so the settings can follow it directly.
    PutAscending(out, numbers);
    PutInt(out, settings.channel);
    PutInt(out, settings.tolerance);
    PutInt(out, settings.maximumRun);
    return out;
}

std::string Spikes(int channel, const std::vector<int>& numbers, const TSpikeSettings& settings)
{
    std::string out = Start(EditKind::Spikes, 30 + 2 * numbers.size());
    PutInt(out, channel);
    PutAscending(out, numbers);
    PutDouble(out, settings.sensitivity);
    PutInt(out, settings.halfWidth);
    return out;
}

std::string GapFill(int channel, const std::vector<TGapEnds>& gaps, int longest)
{
    // The size is a reserve and no limit; a std::string grows past it if the numbers need more.
    std::string out = Start(EditKind::GapFill, 20 + 6 * gaps.size());
    PutInt(out, channel);
    PutNumber(out, gaps.size());
    for (const TGapEnds& g : gaps) {
        PutInt(out, g.before);
        PutInt(out, g.after);
    }
    // Follows the gaps, so ReadGaps has to walk the whole list before it knows the longest.
    PutInt(out, longest);
    return out;
}

std::string Group(std::string_view title, const std::vector<std::string>& members)
{
    std::string out = Start(EditKind::Group);
    PutText(out, title);
    PutNumber(out, members.size());
    // Each member is a whole operation with its tag in front, which ReadGroup looks at and
    // op::Replay starts from. A group must not be passed as a member: this encoder would write it,
    // but ReadGroup refuses it.
    for (const std::string& m : members) PutText(out, m);
    return out;
}

}  // namespace op

}  // namespace trevalon
