#include "EditSession.h"

#include "data/MeasureSet.h"
#include "editor/Corrections.h"
#include "editor/Operations.h"

#include <algorithm>
#include <utility>

namespace trevalon {

TEditSession::TEditSession(TMeasureSet& data, size_t historyBound) : data_(data), history_(data, historyBound) {}

TEditSession::~TEditSession() = default;

void TEditSession::AddListener(IEditListener* listener) { listeners_.push_back(listener); }

void TEditSession::RemoveListener(IEditListener* listener) { std::erase(listeners_, listener); }

template <typename F>
void TEditSession::Notify(F f)
{
    const std::vector<IEditListener*> listeners = listeners_;  // one may leave while told
    for (IEditListener* l : listeners) f(*l);
}

void TEditSession::Mark(TMark mark)
{
    data_.SetModified(Modified());
    Notify([&](IEditListener& l) { l.Marked(mark); });
}

void TEditSession::TakeRecord(TMeasureSet&& fresh)
{
    TChange change;
    change.cause = TChange::Cause::Loaded;
    Notify([&](IEditListener& l) { l.BeforeChange(change); });
    history_.Forget();  // its parked rows go with the record
    data_.TakeRecord(std::move(fresh));
    forced_ = false;
    restore_ = TUndoRecord{};
    pickedData_ = 0;
    editChannel_ = 0;
    armed_ = false;
    Notify([&](IEditListener& l) { l.AfterChange(change); });
    Notify([](IEditListener& l) { l.PickChanged(TPickEvent::Loaded); });
    Notify([](IEditListener& l) { l.HistoryChanged(); });
    Mark(TMark::Loaded);
}

// --- The pick --------------------------------------------------------------------

void TEditSession::Pick(int channel, int k)
{
    if (editChannel_ != channel) DropRestoreRecord();  // its values are another channel's
    pickedData_ = k;
    editChannel_ = channel;
    armed_ = true;
    Notify([](IEditListener& l) { l.PickChanged(TPickEvent::Picked); });
}

void TEditSession::Disarm(TPickEvent why)
{
    armed_ = false;
    Notify([why](IEditListener& l) { l.PickChanged(why); });
}

void TEditSession::FollowRows(const TRowChange& rows)
{
    if (rows.kind == TRowChange::Kind::None || pickedData_ == 0) return;
    const int moved = rows.Follow(pickedData_);
    if (moved == pickedData_) return;
    pickedData_ = moved;
    if (moved == 0) armed_ = false;  // the picked sample is gone
    const TPickEvent event = moved == 0 ? TPickEvent::Removed : TPickEvent::Renumbered;
    Notify([event](IEditListener& l) { l.PickChanged(event); });
}

// --- Changes ---------------------------------------------------------------------

namespace {

// How a change of this kind marks the record.
TMark MarkFor(EditKind kind)
{
    return kind == EditKind::Typed ? TMark::Typed : kind == EditKind::RemoveListed ? TMark::RunRemoval : TMark::Correction;
}

}  // namespace

template <typename Change>
void TEditSession::Apply(TChange& change, Change&& make)
{
    Notify([&](IEditListener& l) { l.BeforeChange(change); });
    try {
        make();
        // Written down before anyone is told: the journal never lags behind
        // what the windows show.
        if (log_) log_->Changed(*this, change.cause);
    } catch (...) {
        // Made in part or not at all: whoever shows the record reads it
        // anew.
        change.failed = true;
        Notify([&](IEditListener& l) { l.AfterChange(change); });
        throw;
    }
    Notify([&](IEditListener& l) { l.AfterChange(change); });
}

template <typename Make>
void TEditSession::Record(TChange change, Make&& make, std::string op)
{
    history_.Reserve();  // pushing the entry cannot fail once it is made
    Apply(change, [&] {
        THistoryEntry entry = make();
        entry.SetOp(std::move(op));
        history_.Push(std::move(entry));
    });
    FollowRows(change.rows);
    Notify([](IEditListener& l) { l.HistoryChanged(); });
    Mark(MarkFor(change.kind));
}

void TEditSession::WritePlanned(EditKind kind, const TCorrection& plan, bool fillRestore, std::string op)
{
    const int count = static_cast<int>(plan.values.size());
    const TFourDecimalTexts texts = FormatValues(plan.values);
    TChange change;
    change.kind = kind;
    change.channel = plan.channel;
    change.first = plan.first;
    change.last = plan.first + count - 1;
    TUndoRecord filled;
    if (fillRestore) FillUndo(filled, plan);
    Record(change, [&] {
        THistoryEntry entry = THistoryEntry::WriteValues(data_, kind, plan.channel, {{plan.first, count}}, texts.texts);
        if (fillRestore) restore_ = std::move(filled);  // only once the values are written
        return entry;
    }, std::move(op));
}

void TEditSession::Type(int channel, int k, std::string_view text)
{
    if (channel < 1 || channel > data_.ChannelCount() || k < 1 || k > data_.DataCount())
        throw CorrectionRefused(Refusal::OutsideData);
    if (text.find(',') != std::string_view::npos) throw std::invalid_argument("a value cannot hold a comma");
    if (data_.ValueText(channel, k) == text) return;
    TChange change;
    change.kind = EditKind::Typed;
    change.channel = channel;
    change.first = change.last = k;
    Record(change, [&] { return THistoryEntry::WriteValues(data_, EditKind::Typed, channel, {{k, 1}}, {text}); },
           op::Typed(channel, k, text));
}

TEditSession::SpikeRepair TEditSession::RepairSpikes(int channel, std::vector<int> numbers)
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
        if (first == 1 || last == n) {
            result.refused += last - first + 1;
        } else {
            plans.push_back(first == last ? PlanInterpolatePoint(data_, channel, first)
                                          : PlanInterpolateRows(data_, channel, first - 1, last + 1));
            result.repaired += last - first + 1;
        }
        i = j;
    }
    if (plans.empty()) return result;
    // The texts own their bytes: views into a moved short string would not
    // survive the move.
    std::vector<std::string> written;
    std::vector<TSpan> spans;
    for (const TCorrection& plan : plans) {
        for (const std::string_view t : FormatValues(plan.values).texts) written.emplace_back(t);
        spans.push_back({plan.first, static_cast<int>(plan.values.size())});
    }
    const std::vector<std::string_view> texts(written.begin(), written.end());
    TChange change;
    change.kind = EditKind::Spikes;
    change.channel = channel;
    change.first = spans.front().first;
    change.last = spans.back().first + spans.back().count - 1;
    Record(change, [&] {
        // "戻す" holds one range of one correction: it has none for this.
        DropRestoreRecord();
        return THistoryEntry::WriteValues(data_, EditKind::Spikes, channel, std::move(spans), texts);
    }, op::Spikes(channel, numbers));
    return result;
}

void TEditSession::InterpolatePoint(int channel, int k)
{
    WritePlanned(EditKind::Point, PlanInterpolatePoint(data_, channel, k), true, op::Point(channel, k));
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

bool TEditSession::Restore(int channel)
{
    TCorrection plan;
    const bool writes = PlanRestore(data_, restore_, channel, plan);
    if (writes) WritePlanned(EditKind::Restore, plan, false, op::Restore(restore_));
    DropRestoreRecord();
    return writes;
}

bool TEditSession::RestoreFrom(const TUndoRecord& record)
{
    restore_ = record;
    return Restore(record.channel);
}

void TEditSession::DeleteRows(int first, int last)
{
    if (!DeletionRangeValid(data_, first, last)) throw CorrectionRefused(Refusal::DeletionRange);
    TChange change;
    change.kind = EditKind::DeleteRows;
    change.rows.kind = TRowChange::Kind::Removed;
    change.rows.first = first;
    change.rows.count = last - first + 1;
    Record(change, [&] { return THistoryEntry::RemoveRun(data_, first, last); }, op::DeleteRows(first, last));
    DropRestoreRecord();  // its values belong to rows that have moved
}

int TEditSession::RemoveListed(std::vector<int> numbers)
{
    const int n = data_.DataCount();
    std::erase_if(numbers, [n](int k) { return k < 1 || k > n; });
    if (!std::is_sorted(numbers.begin(), numbers.end())) std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    if (numbers.empty()) {  // nothing listed is left: marked, as a removal is
        forced_ = true;
        Mark(TMark::RunRemoval);
        return n;
    }
    TChange change;
    change.kind = EditKind::RemoveListed;
    change.rows.kind = TRowChange::Kind::Removed;
    // The entry keeps the numbers; the notice points at a copy that lives
    // until the listeners are told.
    const std::vector<int> told = numbers;
    change.rows.numbers = &told;
    std::string listed = op::RemoveListed(numbers);
    Record(change, [&] { return THistoryEntry::RemoveNumbers(data_, std::move(numbers)); }, std::move(listed));
    DropRestoreRecord();
    return data_.DataCount();
}

void TEditSession::MarkModified()
{
    forced_ = true;
    Mark(TMark::Correction);
}

void TEditSession::DropRestoreRecord()
{
    if (!restore_.ready && restore_.values.empty()) return;
    restore_ = TUndoRecord{};
    Notify([](IEditListener& l) { l.HistoryChanged(); });
}

// --- History ---------------------------------------------------------------------

void TEditSession::Step(bool undo)
{
    if (undo ? !history_.CanUndo() : !history_.CanRedo()) return;
    const THistoryEntry& next = history_.Entry(undo ? history_.Position() - 1 : history_.Position());
    TChange change;
    change.cause = undo ? TChange::Cause::Undone : TChange::Cause::Redone;
    change.kind = next.Kind();
    change.channel = next.Channel();
    const THistoryInfo info = next.Info();
    if (!next.MovesRows()) {
        change.first = info.first;
        change.last = info.last;
    }
    change.rows = next.RowChange(!undo);
    Apply(change, [&] {
        if (undo) {
            history_.Undo();
        } else {
            history_.Redo();
        }
    });
    // "戻す" never writes where its values did not come from.
    if (next.MovesRows() || next.Channel() == restore_.channel) DropRestoreRecord();
    FollowRows(change.rows);
    Notify([](IEditListener& l) { l.HistoryChanged(); });
    if (log_ && !Modified()) log_->Clean(*this, {}, nullptr);
    Mark(Modified() ? MarkFor(next.Kind()) : TMark::BackToClean);
}

void TEditSession::Undo() { Step(true); }
void TEditSession::Redo() { Step(false); }

void TEditSession::GoTo(int position)
{
    position = std::clamp(position, 0, history_.Size());
    while (history_.Position() > position) Step(true);
    while (history_.Position() < position) Step(false);
}

void TEditSession::Saved(const std::string& file, const TFileIdentity* identity)
{
    history_.MarkClean();
    forced_ = false;
    if (log_) log_->Clean(*this, file, identity);
    Notify([](IEditListener& l) { l.HistoryChanged(); });
    Mark(TMark::Saved);
}

}  // namespace trevalon
