// The changes the session makes. Each is checked and planned, its texts
// worked out and held against what is there (nothing new: no change) and
// against an expected digest, and its operation sealed, all before the
// first byte is written.
#include "EditSession.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "editor/Corrections.h"
#include "editor/Operations.h"

#include <algorithm>
#include <utility>

namespace trevalon {

namespace {

// A spike's neighbour the interpolation can take its value from.
bool HoldsNumber(const TMeasureSet& data, int channel, int k)
{
    double v = 0;
    return TryStrictNumber(data.ValueText(channel, k), v);
}

// The spans hold these texts already.
bool AlreadyThere(const TMeasureSet& set, int channel, const std::vector<TSpan>& spans,
                  const std::vector<std::string_view>& texts)
{
    size_t at = 0;
    for (const TSpan& s : spans) {
        for (int k = s.first; k < s.first + s.count; ++k)
            if (set.ValueText(channel, k) != texts[at++]) return false;
    }
    return true;
}

// The texts of several plans of one channel, each plan a span.
struct PlannedTexts {
    std::vector<std::string> owned;  // views into moved short strings would not survive
    std::vector<std::string_view> texts;
    std::vector<TSpan> spans;
    int values = 0;
};

PlannedTexts TextsOf(const std::vector<TCorrection>& plans)
{
    PlannedTexts out;
    for (const TCorrection& plan : plans) {
        for (const std::string_view t : FormatValues(plan.values).texts) out.owned.emplace_back(t);
        out.spans.push_back({plan.first, static_cast<int>(plan.values.size())});
        out.values += static_cast<int>(plan.values.size());
    }
    out.texts.assign(out.owned.begin(), out.owned.end());
    return out;
}

}  // namespace

bool TEditSession::WriteSpans(EditKind kind, int channel, std::vector<TSpan> spans,
                              const std::vector<std::string_view>& texts, std::string op,
                              detail::FunctionRef<void()> written)
{
    if (spans.empty() || AlreadyThere(data_, channel, spans, texts)) return false;
    const uint64_t digest = THistoryEntry::ValuesDigest(channel, spans, texts);
    Verify(digest);
    op::Seal(op, digest);
    TChange change;
    change.kind = kind;
    change.channel = channel;
    change.first = spans.front().first;
    change.last = spans.back().first + spans.back().count - 1;
    for (const TSpan& s : spans) {
        change.first = std::min(change.first, s.first);
        change.last = std::max(change.last, s.first + s.count - 1);
    }
    Commit(change, [&] {
        THistoryEntry entry = THistoryEntry::WriteValues(data_, kind, channel, std::move(spans), texts, &digest);
        written();
        return entry;
    }, std::move(op));
    return true;
}

void TEditSession::WritePlanned(EditKind kind, const TCorrection& plan, bool fillRevert, std::string op)
{
    const TFourDecimalTexts texts = FormatValues(plan.values);
    TRevertBuffer filled;
    if (fillRevert) FillRevert(filled, plan);
    // Filled only once the values are written.
    WriteSpans(kind, plan.channel, {{plan.first, static_cast<int>(plan.values.size())}}, texts.texts, std::move(op),
               [&] {
                   if (fillRevert) revert_ = std::move(filled);
               });
}

void TEditSession::Type(int channel, int k, std::string_view text)
{
    if (channel < 1 || channel > data_.ChannelCount() || k < 1 || k > data_.DataCount())
        throw CorrectionRefused(Refusal::OutsideData);
    if (const std::string problem = CellTextProblem(text); !problem.empty()) throw std::invalid_argument(problem);
    WriteSpans(EditKind::Typed, channel, {{k, 1}}, {text}, op::Typed(channel, k, text), [] {});
}

void TEditSession::InterpolatePoint(int channel, int k)
{
    const bool ofThePick = armed_ && channel == editChannel_ && k == pickedData_;
    WritePlanned(EditKind::Point, PlanInterpolatePoint(data_, channel, k), true, op::Point(channel, k));
    if (ofThePick) Disarm();
}

void TEditSession::InterpolateRows(int channel, int before, int after)
{
    WritePlanned(EditKind::Rows, PlanInterpolateRows(data_, channel, before, after), true,
                 op::Rows(channel, before, after));
}

float TEditSession::AddConstant(int channel, int first, int last, std::string_view constantText, bool automatic)
{
    const TCorrection plan = PlanAddConstant(data_, channel, first, last, constantText, automatic);
    WritePlanned(EditKind::Addition, plan, true, op::Addition(channel, first, last, constantText, automatic));
    return plan.constant;
}

bool TEditSession::Revert(int channel)
{
    TCorrection plan;
    const bool writes = PlanRevert(data_, revert_, channel, plan);
    if (writes) WritePlanned(EditKind::Revert, plan, false, op::Revert(revert_));
    DropRevertBuffer();
    return writes;
}

bool TEditSession::RevertWith(const TRevertBuffer& buffer)
{
    TRevertBuffer before = std::exchange(revert_, buffer);
    try {
        return Revert(buffer.channel);
    } catch (...) {
        revert_ = std::move(before);
        throw;
    }
}

void TEditSession::DeleteRows(int first, int last)
{
    if (!DeletionRangeValid(data_, first, last)) throw CorrectionRefused(Refusal::DeletionRange);
    const uint64_t digest = THistoryEntry::RunDigest(first, last);
    Verify(digest);
    TChange change;
    change.kind = EditKind::DeleteRows;
    change.rows.kind = TRowChange::Kind::Removed;
    change.rows.first = first;
    change.rows.count = last - first + 1;
    std::string op = op::DeleteRows(first, last);
    op::Seal(op, digest);
    Commit(change, [&] { return THistoryEntry::RemoveRun(data_, first, last); }, std::move(op));
    DropRevertBuffer();  // its values belong to rows that have moved
}

int TEditSession::RemoveListed(std::vector<int> numbers, const TRunSettings& settings)
{
    const int n = data_.DataCount();
    std::erase_if(numbers, [n](int k) { return k < 1 || k > n; });
    if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty()) {
        // Nothing listed is left: marked, as a removal is (but a change
        // made again must have removed something).
        if (expected_) return n;
        forced_ = true;
        Mark(TMark::RunRemoval);
        return n;
    }
    const uint64_t digest = THistoryEntry::NumbersDigest(numbers);
    Verify(digest);
    TChange change;
    change.kind = EditKind::RemoveListed;
    change.rows.kind = TRowChange::Kind::Removed;
    // The entry keeps the numbers; the notice points at a copy that lives
    // until the listeners are told.
    const std::vector<int> told = numbers;
    change.rows.numbers = &told;
    std::string listed = op::RemoveListed(numbers, settings);
    op::Seal(listed, digest);
    Commit(change, [&] { return THistoryEntry::RemoveNumbers(data_, std::move(numbers)); }, std::move(listed));
    DropRevertBuffer();
    return data_.DataCount();
}

TEditSession::SpikeRepair TEditSession::RepairSpikes(int channel, std::vector<int> numbers,
                                                     const TSpikeSettings& settings)
{
    const int n = data_.DataCount();
    if (channel < 1 || channel > data_.ChannelCount()) throw CorrectionRefused(Refusal::OutsideData);
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::erase_if(numbers, [n](int k) { return k < 1 || k > n; });
    // Every run planned before anything is written: a run's neighbours are
    // never listed, so no plan reads what another writes.
    SpikeRepair result;
    std::vector<TCorrection> plans;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i + 1;
        while (j < numbers.size() && numbers[j] == numbers[j - 1] + 1) ++j;
        const int first = numbers[i], last = numbers[j - 1];
        if (first == 1 || last == n || !HoldsNumber(data_, channel, first - 1) ||
            !HoldsNumber(data_, channel, last + 1)) {
            result.refused += last - first + 1;
        } else {
            plans.push_back(first == last ? PlanInterpolatePoint(data_, channel, first)
                                          : PlanInterpolateRows(data_, channel, first - 1, last + 1));
            result.repaired += last - first + 1;
        }
        i = j;
    }
    if (plans.empty()) return result;
    PlannedTexts planned = TextsOf(plans);
    // "戻す" holds one range of one correction: it has none for this.
    WriteSpans(EditKind::Spikes, channel, std::move(planned.spans), planned.texts,
               op::Spikes(channel, numbers, settings), [this] { DropRevertBuffer(); });
    return result;
}

int TEditSession::FillGaps(int channel, std::vector<TGapEnds> gaps, int longest)
{
    std::sort(gaps.begin(), gaps.end(), [](const TGapEnds& a, const TGapEnds& b) { return a.before < b.before; });
    // Planned whole before anything is written: no gap writes where
    // another reads, as none overlaps the next.
    std::vector<TCorrection> plans;
    plans.reserve(gaps.size());
    for (size_t i = 0; i < gaps.size(); ++i) {
        if (i > 0 && gaps[i].before < gaps[i - 1].after) throw CorrectionRefused(Refusal::InterpolationRange);
        plans.push_back(PlanInterpolateRows(data_, channel, gaps[i].before, gaps[i].after, false));
    }
    if (plans.empty()) return 0;
    PlannedTexts planned = TextsOf(plans);
    const bool wrote = WriteSpans(EditKind::GapFill, channel, std::move(planned.spans), planned.texts,
                                  op::GapFill(channel, gaps, longest), [this] { DropRevertBuffer(); });
    return wrote ? planned.values : 0;
}

void TEditSession::MarkModified()
{
    forced_ = true;
    Mark(TMark::Correction);
}

void TEditSession::DropRevertBuffer()
{
    if (!revert_.ready && revert_.values.empty()) return;
    revert_ = TRevertBuffer{};
    if (!group_) Notify([](IEditListener& l) { l.HistoryChanged(); });  // a group tells when it ends
}

}  // namespace trevalon
