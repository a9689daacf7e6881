// The session's listeners, the pick, how a change is made, heard of and
// kept, undo and redo, and groups. The changes themselves: SessionChanges.cpp.
#include "EditSession.h"

#include "data/MeasureSet.h"
#include "editor/Operations.h"
#include "editor/Reasons.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace trevalon {

// --- Listeners -------------------------------------------------------------------

// Removed while notices are under way, a listener's place is emptied (and
// the list closed up afterwards), so a notice never reaches one that left.
struct TSubscription::Listeners {
    std::vector<IEditListener*> list;
    int telling = 0;
    bool holes = false;

    void Remove(IEditListener* listener)
    {
        for (IEditListener*& l : list) {
            if (l != listener) continue;
            l = nullptr;
            holes = true;
        }
        if (telling == 0) CloseUp();
    }
    void CloseUp()
    {
        if (holes) std::erase(list, nullptr);
        holes = false;
    }
};

TSubscription::TSubscription(const std::shared_ptr<Listeners>& list, IEditListener* listener)
    : list_(list), listener_(listener)
{
}

TSubscription::TSubscription(TSubscription&& other) noexcept
    : list_(std::move(other.list_)), listener_(std::exchange(other.listener_, nullptr))
{
}

TSubscription& TSubscription::operator=(TSubscription&& other) noexcept
{
    if (this != &other) {
        End();
        list_ = std::move(other.list_);
        listener_ = std::exchange(other.listener_, nullptr);
    }
    return *this;
}

void TSubscription::End()
{
    if (const std::shared_ptr<Listeners> list = list_.lock()) list->Remove(listener_);
    list_.reset();
    listener_ = nullptr;
}

TEditSession::TEditSession(TMeasureSet& data, size_t historyBound)
    : data_(data), history_(data, historyBound), listeners_(std::make_shared<TSubscription::Listeners>())
{
}

TEditSession::~TEditSession()
{
    if (group_) {
        for (THistoryEntry& e : group_->members) e.Release(data_);
    }
}

TSubscription TEditSession::Subscribe(IEditListener* listener)
{
    listeners_->list.push_back(listener);
    return TSubscription(listeners_, listener);
}

void TEditSession::AddListener(IEditListener* listener) { listeners_->list.push_back(listener); }

void TEditSession::RemoveListener(IEditListener* listener) { listeners_->Remove(listener); }

void TEditSession::Notify(detail::FunctionRef<void(IEditListener&)> tell)
{
    TSubscription::Listeners& l = *listeners_;
    // Those who subscribe while being told hear from the next notice on.
    const size_t told = l.list.size();
    ++l.telling;
    struct Done {
        TSubscription::Listeners& l;
        ~Done()
        {
            if (--l.telling == 0) l.CloseUp();
        }
    } done{l};
    for (size_t i = 0; i < told && i < l.list.size(); ++i) {
        if (IEditListener* listener = l.list[i]) tell(*listener);
    }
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
    if (group_) {
        for (THistoryEntry& e : group_->members) e.Disown();
        group_.reset();
    }
    expected_.reset();
    history_.Forget();  // its parked rows go with the record
    data_.TakeRecord(std::move(fresh));
    forced_ = false;
    revert_ = TRevertBuffer{};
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
    if (editChannel_ != channel) DropRevertBuffer();  // its values are another channel's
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

// --- Making a change ---------------------------------------------------------------

namespace {

// What the listeners hear of an entry (not a group) made, undone or redone.
TChange NoticeOf(const THistoryEntry& entry, TChange::Cause cause)
{
    TChange change;
    change.cause = cause;
    change.kind = entry.Kind();
    change.channel = entry.Channel();
    if (!entry.MovesRows()) {
        const THistoryInfo info = entry.Info();
        change.first = info.first;
        change.last = info.last;
    }
    change.rows = entry.RowChange(cause != TChange::Cause::Undone);
    return change;
}

}  // namespace

void TEditSession::Verify(uint64_t digest)
{
    if (!expected_) return;
    const uint64_t want = *expected_;
    expected_.reset();
    if (want != digest) throw OperationError("やり直した変更が，記録されたときと違う値を書きます");
}

void TEditSession::Apply(TChange& change, detail::FunctionRef<void()> make, bool log)
{
    Notify([&](IEditListener& l) { l.BeforeChange(change); });
    try {
        make();
        // Written down before anyone is told: the journal never lags behind
        // what the windows show.
        if (log && log_) log_->Changed(*this, change.cause);
    } catch (...) {
        // Made in part or not at all: whoever shows the record reads it
        // anew.
        change.failed = true;
        Notify([&](IEditListener& l) { l.AfterChange(change); });
        throw;
    }
    Notify([&](IEditListener& l) { l.AfterChange(change); });
}

void TEditSession::Commit(TChange change, detail::FunctionRef<THistoryEntry()> make, std::string op)
{
    // Room first: keeping the entry cannot fail once it is made.
    if (group_) {
        group_->members.reserve(group_->members.size() + 1);
    } else {
        history_.Reserve();
    }
    Apply(change, [&] {
        THistoryEntry entry = make();
        entry.SetOp(std::move(op));
        if (group_) {
            group_->members.push_back(std::move(entry));
        } else {
            history_.Push(std::move(entry));
        }
    }, !group_);
    FollowRows(change.rows);
    if (group_) return;
    Notify([](IEditListener& l) { l.HistoryChanged(); });
    Mark(MarkFor(change.kind));
}

// --- Undo and redo -------------------------------------------------------------------

void TEditSession::StepMembers(std::span<THistoryEntry> members, bool undo, TChange::Cause cause)
{
    const size_t n = members.size();
    auto at = [&](size_t i) -> THistoryEntry& { return members[undo ? n - 1 - i : i]; };
    auto step = [&](THistoryEntry& m, bool back, TChange::Cause why) {
        TChange change = NoticeOf(m, why);
        Apply(change, [&] { back ? m.Undo(data_) : m.Redo(data_); }, false);
        FollowRows(change.rows);
    };
    size_t done = 0;
    try {
        for (; done < n; ++done) step(at(done), undo, cause);
    } catch (...) {
        // The group whole again: those already stepped go back.
        const TChange::Cause back = undo ? TChange::Cause::Redone : TChange::Cause::Undone;
        while (done-- > 0) {
            try {
                step(at(done), !undo, back);
            } catch (...) {
            }
        }
        throw;
    }
}

void TEditSession::Step(bool undo)
{
    if (group_) throw std::logic_error("undo or redo while a group is open");
    if (undo ? !history_.CanUndo() : !history_.CanRedo()) return;
    THistoryEntry& next = history_.Next(undo);
    const TChange::Cause cause = undo ? TChange::Cause::Undone : TChange::Cause::Redone;
    if (next.IsGroup()) {
        StepMembers(next.Members(), undo, cause);
        history_.Stepped(undo);
        if (log_) log_->Changed(*this, cause);
    } else {
        TChange change = NoticeOf(next, cause);
        Apply(change, [&] {
            undo ? next.Undo(data_) : next.Redo(data_);
            history_.Stepped(undo);
        }, true);
        FollowRows(change.rows);
    }
    // "戻す" never writes where its values did not come from.
    if (next.IsGroup() || next.MovesRows() || next.Channel() == revert_.channel) DropRevertBuffer();
    Notify([](IEditListener& l) { l.HistoryChanged(); });
    if (log_ && !Modified()) log_->Clean(*this, {}, nullptr);
    Mark(Modified() ? next.Mark() : TMark::BackToClean);
}

void TEditSession::Undo() { Step(true); }
void TEditSession::Redo() { Step(false); }

void TEditSession::GoTo(int position)
{
    position = std::clamp(position, 0, history_.Size());
    while (history_.Position() > position) Step(true);
    while (history_.Position() < position) Step(false);
}

void TEditSession::SetReason(int i, std::string_view reason)
{
    if (i < 0 || i >= history_.Size()) throw std::out_of_range("no such entry for a reason");
    std::string kept = CleanReason(reason);
    if (kept == history_.Entry(i).Reason()) return;
    history_.SetReason(i, std::move(kept));
    if (log_) log_->Reasoned(*this, i);
    Notify([](IEditListener& l) { l.HistoryChanged(); });
}

void TEditSession::Saved(const std::string& file, const TFileIdentity* identity)
{
    if (group_) throw std::logic_error("saved while a group is open");
    history_.MarkClean();
    forced_ = false;
    if (log_) log_->Clean(*this, file, identity);
    Notify([](IEditListener& l) { l.HistoryChanged(); });
    Mark(TMark::Saved);
}

// --- Groups --------------------------------------------------------------------------

void TEditSession::BeginGroup(std::string title)
{
    if (group_) {
        ++group_->depth;
        return;
    }
    group_ = std::make_unique<OpenGroup>();
    group_->title = std::move(title);
    group_->revert = revert_;
}

void TEditSession::CancelGroup() noexcept
{
    if (!group_) return;
    const std::unique_ptr<OpenGroup> open = std::move(group_);
    try {
        StepMembers(open->members, true, TChange::Cause::Undone);
    } catch (...) {
        // What could not be taken back stays; the listeners read it anew.
    }
    for (THistoryEntry& e : open->members) e.Release(data_);
    revert_ = std::move(open->revert);
    try {
        Notify([](IEditListener& l) { l.HistoryChanged(); });
        const int at = history_.Position();
        Mark(!Modified() ? TMark::BackToClean : at > 0 ? history_.Entry(at - 1).Mark() : TMark::Correction);
    } catch (...) {
    }
}

void TEditSession::EndGroup()
{
    if (!group_ || --group_->depth > 0) return;
    if (group_->members.empty()) {
        group_.reset();
        return;
    }
    try {
        const uint64_t digest = THistoryEntry::GroupDigest(group_->members);
        Verify(digest);
        std::vector<std::string> ops;
        ops.reserve(group_->members.size());
        for (const THistoryEntry& m : group_->members) ops.push_back(m.Op());
        std::string op = op::Group(group_->title, ops);
        op::Seal(op, digest);
        history_.Reserve();
        // The members stay the open group's until the entry holds them.
        THistoryEntry entry = THistoryEntry::Group(group_->title, std::move(group_->members));
        group_.reset();
        const TMark mark = entry.Mark();
        entry.SetOp(std::move(op));
        history_.Push(std::move(entry));
        if (log_) log_->Changed(*this, TChange::Cause::Made);
        DropRevertBuffer();
        Notify([](IEditListener& l) { l.HistoryChanged(); });
        Mark(mark);
    } catch (...) {
        CancelGroup();
        throw;
    }
}

}  // namespace trevalon
