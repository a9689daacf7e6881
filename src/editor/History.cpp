#include "History.h"

#include "data/MeasureSet.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace trevalon {

namespace {

int64_t NowMillis()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The texts of the channel over the spans, joined, with their ends.
void Capture(const TMeasureSet& set, int channel, const std::vector<TSpan>& spans, std::string& texts,
             std::vector<uint32_t>& ends)
{
    size_t total = 0;
    for (const TSpan& s : spans) total += static_cast<size_t>(s.count);
    ends.clear();
    ends.reserve(total);
    texts.clear();
    for (const TSpan& s : spans) {
        for (int k = s.first; k < s.first + s.count; ++k) {
            texts.append(set.ValueText(channel, k));
            if (texts.size() > UINT32_MAX) throw std::length_error("texts of a change beyond 4 GiB");
            ends.push_back(static_cast<uint32_t>(texts.size()));
        }
    }
}

void WriteSpans(TMeasureSet& set, int channel, const std::vector<TSpan>& spans,
                const std::vector<std::string_view>& texts)
{
    size_t at = 0;
    for (const TSpan& s : spans) {
        const auto from = texts.begin() + static_cast<std::ptrdiff_t>(at);
        if (s.count == 1) {
            set.SetValueText(channel, s.first, *from);
        } else {
            set.SetValueTexts(channel, s.first, std::vector<std::string_view>(from, from + s.count));
        }
        at += static_cast<size_t>(s.count);
    }
}

std::vector<std::string_view> Views(const std::string& texts, const std::vector<uint32_t>& ends)
{
    std::vector<std::string_view> views(ends.size());
    size_t start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        views[i] = std::string_view(texts).substr(start, ends[i] - start);
        start = ends[i];
    }
    return views;
}

// Writes the texts; when that fails part way (no memory left), puts the
// texts captured before back as far as it can, so the table does not stay
// half changed.
void WriteOrPutBack(TMeasureSet& set, int channel, const std::vector<TSpan>& spans,
                    const std::vector<std::string_view>& texts, const std::string& before,
                    const std::vector<uint32_t>& beforeEnds)
{
    try {
        WriteSpans(set, channel, spans, texts);
    } catch (...) {
        try {
            WriteSpans(set, channel, spans, Views(before, beforeEnds));
        } catch (...) {
        }
        throw;
    }
}

}  // namespace

// --- TRowChange ----------------------------------------------------------------

int TRowChange::Follow(int k) const
{
    if (k <= 0 || kind == Kind::None) return k;
    if (kind == Kind::Removed) {
        if (!numbers) return k < first ? k : k < first + count ? 0 : k - count;
        const auto at = std::lower_bound(numbers->begin(), numbers->end(), k);
        if (at != numbers->end() && *at == k) return 0;
        return k - static_cast<int>(at - numbers->begin());
    }
    if (!numbers) return k < first ? k : k + count;
    int p = k;
    for (const int n : *numbers) {
        if (n > p) break;
        ++p;
    }
    return p;
}

int TRowChange::FollowOrNext(int k, int n) const
{
    int p = Follow(k);
    if (p == 0 && k > 0) {
        // The first data after it that stays has taken its number.
        if (!numbers) {
            p = first;
        } else {
            const auto at = std::lower_bound(numbers->begin(), numbers->end(), k);
            p = k - static_cast<int>(at - numbers->begin());
        }
    }
    return n < 1 ? 0 : std::clamp(p, 1, n);
}

// --- TRowMoves -------------------------------------------------------------------

void TRowMoves::Add(const TRowChange& change)
{
    if (change.kind == TRowChange::Kind::None) return;
    moves_.push_back({change.kind, change.first, change.count, change.numbers ? *change.numbers : std::vector<int>{}});
}

int TRowMoves::Follow(int k) const
{
    for (const Move& m : moves_) {
        const TRowChange change{m.kind, m.first, m.count, m.numbers.empty() ? nullptr : &m.numbers};
        k = change.Follow(k);
    }
    return k;
}

// --- THistoryEntry ---------------------------------------------------------------

THistoryEntry::THistoryEntry(THistoryEntry&& other) noexcept { *this = std::move(other); }

THistoryEntry& THistoryEntry::operator=(THistoryEntry&& other) noexcept
{
    kind_ = other.kind_;
    channel_ = other.channel_;
    spans_ = std::move(other.spans_);
    numbers_ = std::move(other.numbers_);
    texts_ = std::move(other.texts_);
    ends_ = std::move(other.ends_);
    parked_ = other.parked_;
    holdsRows_ = std::exchange(other.holdsRows_, false);
    time_ = other.time_;
    op_ = std::move(other.op_);
    return *this;
}

THistoryEntry THistoryEntry::WriteValues(TMeasureSet& set, EditKind kind, int channel, std::vector<TSpan> spans,
                                         const std::vector<std::string_view>& texts)
{
    THistoryEntry e;
    e.kind_ = kind;
    e.channel_ = channel;
    e.spans_ = std::move(spans);
    e.time_ = NowMillis();
    size_t total = 0;
    for (const TSpan& s : e.spans_) {
        if (s.count < 1 || s.first < 1 || s.first > set.DataCount() - s.count + 1)
            throw std::out_of_range("values outside the data table");
        total += static_cast<size_t>(s.count);
    }
    if (total != texts.size()) throw std::invalid_argument("one text per value written");
    Capture(set, channel, e.spans_, e.texts_, e.ends_);
    WriteOrPutBack(set, channel, e.spans_, texts, e.texts_, e.ends_);
    return e;
}

THistoryEntry THistoryEntry::RemoveRun(TMeasureSet& set, int first, int last)
{
    THistoryEntry e;
    e.kind_ = EditKind::DeleteRows;
    e.spans_ = {{first, last - first + 1}};
    e.time_ = NowMillis();
    e.parked_ = set.TakeOutData(first, last - first + 1);
    e.holdsRows_ = true;
    return e;
}

THistoryEntry THistoryEntry::RemoveNumbers(TMeasureSet& set, std::vector<int> numbers)
{
    THistoryEntry e;
    e.kind_ = EditKind::RemoveListed;
    e.time_ = NowMillis();
    e.numbers_ = std::move(numbers);
    e.parked_ = set.TakeOutDataNumbers(e.numbers_);
    e.holdsRows_ = true;
    return e;
}

void THistoryEntry::SwapTexts(TMeasureSet& set)
{
    std::string now;
    std::vector<uint32_t> nowEnds;
    Capture(set, channel_, spans_, now, nowEnds);
    WriteOrPutBack(set, channel_, spans_, Views(texts_, ends_), now, nowEnds);
    texts_ = std::move(now);
    ends_ = std::move(nowEnds);
}

void THistoryEntry::Undo(TMeasureSet& set)
{
    if (!MovesRows()) {
        SwapTexts(set);
        return;
    }
    if (!holdsRows_) throw std::logic_error("an undone deletion undone again");
    set.PutBackData(parked_);
    holdsRows_ = false;
}

void THistoryEntry::Redo(TMeasureSet& set)
{
    if (!MovesRows()) {
        SwapTexts(set);
        return;
    }
    if (holdsRows_) throw std::logic_error("a deletion made twice");
    parked_ = kind_ == EditKind::DeleteRows ? set.TakeOutData(spans_.front().first, spans_.front().count)
                                            : set.TakeOutDataNumbers(numbers_);
    holdsRows_ = true;
}

void THistoryEntry::Disown() { holdsRows_ = false; }

void THistoryEntry::Release(TMeasureSet& set)
{
    if (holdsRows_) set.DropTakenData(parked_);
    holdsRows_ = false;
}

TRowChange THistoryEntry::RowChange(bool done) const
{
    TRowChange change;
    if (!MovesRows()) return change;
    change.kind = done ? TRowChange::Kind::Removed : TRowChange::Kind::Inserted;
    if (kind_ == EditKind::RemoveListed) {
        change.numbers = &numbers_;
    } else {
        change.first = spans_.front().first;
        change.count = spans_.front().count;
    }
    return change;
}

THistoryInfo THistoryEntry::Info() const
{
    THistoryInfo info;
    info.kind = kind_;
    info.channel = channel_;
    info.time = time_;
    if (kind_ == EditKind::RemoveListed) {
        info.count = static_cast<int>(numbers_.size());
        if (!numbers_.empty()) {
            info.first = numbers_.front();
            info.last = numbers_.back();
        }
        return info;
    }
    if (!spans_.empty()) {
        info.first = spans_.front().first;
        info.last = spans_.front().first + spans_.front().count - 1;
    }
    for (const TSpan& s : spans_) {
        info.first = std::min(info.first, s.first);
        info.last = std::max(info.last, s.first + s.count - 1);
        info.count += s.count;
    }
    return info;
}

size_t THistoryEntry::KeptBytes(const TMeasureSet& set) const
{
    size_t bytes = sizeof *this + op_.capacity() + texts_.capacity() + ends_.capacity() * sizeof(uint32_t) +
                   spans_.capacity() * sizeof(TSpan) + numbers_.capacity() * sizeof(int);
    if (holdsRows_) bytes += set.Store().ParkedBytes(parked_);
    return bytes;
}

// --- THistory ------------------------------------------------------------------

void THistory::Recount(int i)
{
    const size_t now = entries_[static_cast<size_t>(i)].KeptBytes(set_);
    kept_ = kept_ - sizes_[static_cast<size_t>(i)] + now;
    sizes_[static_cast<size_t>(i)] = now;
}

void THistory::Push(THistoryEntry entry)
{
    // What could be redone goes; a clean point among it is lost.
    while (Size() > position_) {
        entries_.back().Release(set_);
        kept_ -= sizes_.back();
        entries_.pop_back();
        sizes_.pop_back();
    }
    if (clean_ > position_) clean_ = -1;
    entries_.push_back(std::move(entry));
    sizes_.push_back(0);
    ++position_;
    Recount(Size() - 1);
    // The oldest go first, never the newest.
    int drop = 0;
    size_t kept = kept_;
    while (drop < Size() - 1 && kept > bound_) kept -= sizes_[static_cast<size_t>(drop++)];
    if (drop == 0) return;
    for (int i = 0; i < drop; ++i) {
        THistoryEntry& gone = entries_[static_cast<size_t>(i)];
        gone.Release(set_);
        try {
            if (!droppedLost_) droppedOps_.push_back(gone.Op());
            droppedBytes_ += gone.Op().size();
        } catch (const std::bad_alloc&) {
            droppedLost_ = true;
        }
    }
    // They count against the bound too: past it they go (a journal written
    // anew then starts from a file saved over the record, if any).
    if (droppedLost_ || kept + droppedBytes_ > bound_) {
        droppedOps_.clear();
        droppedOps_.shrink_to_fit();
        droppedBytes_ = 0;
        droppedLost_ = true;
    }
    entries_.erase(entries_.begin(), entries_.begin() + drop);
    sizes_.erase(sizes_.begin(), sizes_.begin() + drop);
    kept_ = kept;
    position_ -= drop;
    clean_ = clean_ >= drop ? clean_ - drop : -1;
    dropped_ += drop;
}

THistoryEntry& THistory::Undo()
{
    if (!CanUndo()) throw std::logic_error("nothing to undo");
    THistoryEntry& e = entries_[static_cast<size_t>(position_ - 1)];
    e.Undo(set_);
    --position_;
    Recount(position_);
    return e;
}

THistoryEntry& THistory::Redo()
{
    if (!CanRedo()) throw std::logic_error("nothing to redo");
    THistoryEntry& e = entries_[static_cast<size_t>(position_)];
    e.Redo(set_);
    Recount(position_);
    ++position_;
    return e;
}

void THistory::Reserve()
{
    // Growing by half as much again, not by one: a push never moves every
    // entry.
    if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<size_t>(16, entries_.size() * 3 / 2));
    if (sizes_.size() == sizes_.capacity()) sizes_.reserve(std::max<size_t>(16, sizes_.size() * 3 / 2));
}

void THistory::Forget()
{
    for (THistoryEntry& e : entries_) e.Disown();
    Clear();
}

void THistory::Clear()
{
    for (THistoryEntry& e : entries_) e.Release(set_);
    entries_.clear();
    sizes_.clear();
    position_ = 0;
    clean_ = 0;
    dropped_ = 0;
    droppedOps_.clear();
    droppedLost_ = false;
    droppedBytes_ = 0;
    kept_ = 0;
}

// --- Names ---------------------------------------------------------------------

std::string KindName(EditKind kind)
{
    switch (kind) {
    case EditKind::Typed: return "値の入力";
    case EditKind::Point: return "補間";
    case EditKind::Rows: return "行間補間";
    case EditKind::Addition: return "定数加算";
    case EditKind::Restore: return "戻す";
    case EditKind::DeleteRows: return "行削除";
    case EditKind::RemoveListed: return "同一データ削除";
    case EditKind::Spikes: return "スパイク補間";
    }
    return "";
}

std::string HistoryTitle(const THistoryInfo& info)
{
    std::string title = KindName(info.kind) + " ";
    if (info.kind == EditKind::RemoveListed) return title + std::to_string(info.count) + " 行";
    title += std::to_string(info.first);
    if (info.last != info.first) title += " ～ " + std::to_string(info.last);
    if (info.channel > 0) title += "（" + std::to_string(info.channel) + " チャンネル）";
    return title;
}

}  // namespace trevalon
