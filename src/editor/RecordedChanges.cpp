/*
 * Decides whether the correction record beside an opened file may be used and, if so, condenses it
 * into tables searched by data number. ReadRecordedChanges checks the record's head against the
 * opened file and the original's size, then hashes the original on a second thread while
 * TRecordedBuilder checks and stores the detail lines. A failed check gives a null result with a
 * note. The builder admits lines only in ascending order, which the binary searches of the lookups
 * rest on.
 */
#include "editor/RecordedChanges.h"

#include "data/CorrectionRecord.h"
#include "data/CorrectionRecordReader.h"
#include "data/MeasureSet.h"
#include "data/Sha256.h"
#include "data/ShiftJis.h"

#include <algorithm>
#include <filesystem>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>

namespace trevalon {

namespace fs = std::filesystem;

// --- Looking up ------------------------------------------------------------------------

size_t TRecordedChanges::FirstAt(int k) const
{
    // The first entry at data k or after it; values_.size() when there is none, so the callers
    // test both the bound and the data number.
    return static_cast<size_t>(
        std::lower_bound(values_.begin(), values_.end(), k, [](const Value& v, int data) { return v.data < data; }) -
        values_.begin());
}

bool TRecordedChanges::Listed(int c, int k, std::string_view& original) const
{
    for (size_t i = FirstAt(k); i < values_.size() && values_[i].data == k; ++i) {
        if (values_[i].channel != c) continue;
        original = std::string_view(texts_).substr(values_[i].at, values_[i].len);
        return true;
    }
    return false;
}

TChannelSet TRecordedChanges::Channels(int k) const
{
    TChannelSet set;
    for (size_t i = FirstAt(k); i < values_.size() && values_[i].data == k; ++i) set.Add(values_[i].channel);
    return set;
}

int64_t TRecordedChanges::OriginalNumber(int k) const
{
    // The last gap at or before k carries the running total of deletions. With the original's rows
    // 3 and 4 deleted, the one gap is {3, 2}: data 2 stays 2, data 3 was row 5.
    const auto it = std::upper_bound(gaps_.begin(), gaps_.end(), k, [](int data, const Gap& g) { return data < g.data; });
    return k + (it == gaps_.begin() ? 0 : std::prev(it)->through);
}

size_t TRecordedChanges::HeldBytes() const
{
    return values_.capacity() * sizeof(Value) + texts_.capacity() + gaps_.capacity() * sizeof(Gap) +
           originalPath_.capacity();
}

// --- Reading ---------------------------------------------------------------------------

// The detail lines taken in, each checked against the opened file; a
// reason in Japanese for the first that does not fit it.
struct TRecordedBuilder {
    const TMeasureSet& set;
    TRecordedChanges& out;
    int64_t deletedLoaded = 0;  // the last deleted row's original number

    std::string Add(const TDetailLine& line)
    {
        using Kind = TDetailLine::Kind;
        const std::string where = "（記録の " + std::to_string(line.at) + " 行目）";
        if (line.kind == Kind::Added) return "行を加えた記録は使えません" + where;
        if (line.kind == Kind::Deleted) {
            // Original numbers must rise strictly; starting from 0, this also turns away a number
            // below 1.
            if (line.loadedData <= deletedLoaded) return "削除した行の並びが違います" + where;
            deletedLoaded = line.loadedData;
            // The rows of the original before it that are left: the data
            // it was deleted before is the next of them.
            const int64_t data = line.loadedData - out.deleted_;
            // One past the last data is allowed, for rows deleted from the end. Deleting rows 3
            // and 4 gives 3 − 0 = 3, then 4 − 1 = 3: both fall in the same gap.
            if (data < 1 || data > int64_t{set.DataCount()} + 1) return "削除した行がこのファイルと合いません" + where;
            ++out.deleted_;
            if (!out.gaps_.empty() && out.gaps_.back().data == data) {
                out.gaps_.back().through = out.deleted_;
            } else {
                out.gaps_.push_back({static_cast<int>(data), out.deleted_});
            }
            return {};
        }
        if (line.data < 1 || line.data > set.DataCount() || line.channel < 1 || line.channel > set.ChannelCount())
            return "値の場所がこのファイルにありません" + where;
        // Strictly by data, then channel: FirstAt searches by this order, and a value listed twice
        // is refused.
        if (!out.values_.empty()) {
            const TRecordedChanges::Value& last = out.values_.back();
            if (line.data < last.data || (line.data == last.data && line.channel <= last.channel))
                return "値の並びが違います" + where;
        }
        if (line.after != set.ValueText(line.channel, line.data))
            return "新しい値がこのファイルの値と違います（データ番号 " + std::to_string(line.data) + "）";
        // Offsets and lengths are kept in 32 bits, so the joined texts may not outgrow them.
        if (out.texts_.size() + line.before.size() > std::numeric_limits<uint32_t>::max()) return "記録が大きすぎます";
        // The offset is the length of texts_ before this text goes in, so the append has to
        // follow.
        out.values_.push_back({line.data, line.channel, static_cast<uint32_t>(out.texts_.size()),
                               static_cast<uint32_t>(line.before.size())});
        out.texts_.append(line.before);
        return {};
    }
};

namespace {

struct FileHash {
    bool ok = false;
    std::string hex;
    uint64_t size = 0;
    int err = 0;
};

TRecordedRead NotUsed(const std::string& why) { return {nullptr, "修正記録は使いません：" + why}; }

}  // namespace

TRecordedRead ReadRecordedChanges(const std::string& path, const TMeasureSet& set, const ReadProgress& progress)
{
    const std::string recordPath = CorrectionRecordPath(path);
    std::error_code ec;
    if (!fs::is_regular_file(recordPath, ec)) return {};
    try {
        CorrectionRecordReader reader(recordPath);
        const TRecordHead& head = reader.Head();
        const uint64_t size = fs::file_size(path, ec);
        if (ec || size != head.saved.size || set.LoadedSha256() != head.saved.sha256)
            return NotUsed("このファイルの記録ではありません");
        fs::path original(SjisToUtf8Lenient(head.original.path));
        // A relative path counts from the record's folder, not from the working directory.
        if (original.is_relative()) original = fs::path(recordPath).parent_path() / original;
        const std::string originalName = original.string();
        // An original of another size needs no hash to be told apart.
        const uint64_t originalSize = fs::file_size(originalName, ec);
        if (ec) return NotUsed("元のファイル " + SjisToUtf8Lenient(head.original.path) + " が読めません");
        if (originalSize != head.original.size)
            return NotUsed("元のファイル " + SjisToUtf8Lenient(head.original.path) + " が記録の後で変わっています");
        // The original hashed on a thread while the detail is read.
        std::atomic<bool> stop{false};
        std::atomic<uint64_t> hashed{0};
        // The async policy is asked for by name: under the default one the work could be deferred,
        // and the wait_for loop below would never see it ready.
        std::future<FileHash> hashing = std::async(std::launch::async, [originalName, &stop, &hashed] {
            FileHash h;
            h.ok = Sha256OfFile(originalName, h.hex, h.size, h.err, &stop, &hashed);
            return h;
        });
        // However it ends, the hash's thread stops before its flags go.
        struct Stopper {
            std::atomic<bool>& stop;
            std::future<FileHash>& hashing;
            ~Stopper()
            {
                // Runs on every return and throw from here on, since the thread holds references
                // to stop and hashed. After get() the future is no longer valid and there is
                // nothing to wait for.
                stop = true;
                if (hashing.valid()) hashing.wait();
            }
        } stopper{stop, hashing};
        auto changes = std::make_shared<TRecordedChanges>();
        changes->originalPath_ = SjisToUtf8Lenient(head.original.path);
        TRecordedBuilder builder{set, *changes};
        TDetailLine line;
        std::string wrong;
        // The progress is the original's bytes hashed; a cancel uses no record.
        const auto going = [&] { return !progress || progress(hashed.load(std::memory_order_relaxed), originalSize); };
        for (uint64_t n = 1; wrong.empty() && reader.Next(line); ++n) {
            wrong = builder.Add(line);
            if (n % 4096 == 0 && !going()) return NotUsed("元のファイルを確かめるのをやめました");
        }
        if (!wrong.empty()) return NotUsed(wrong);
        // Asked once at least, then while the hash goes on.
        if (!going()) stop = true;
        // After a cancel the loop still waits for the thread to finish, but asks progress no more.
        while (hashing.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (!stop && !going()) stop = true;
        const FileHash hash = hashing.get();
        // Looked at before hash.ok, so that a cancel is told as one whatever the hash came back
        // with.
        if (stop) return NotUsed("元のファイルを確かめるのをやめました");
        if (!reader.Ended()) return NotUsed("記録が途中で切れています");
        const TDetailCounts& counts = reader.Counts();
        if (counts.values != changes->Values() || counts.deleted != changes->Deleted() || counts.added != 0)
            return NotUsed("記録の終わりの数が詳細と合いません");
        if (!hash.ok) return NotUsed("元のファイル " + changes->originalPath_ + " が読めません");
        // The size is compared again, now as hashed: the file may have changed since file_size.
        if (hash.size != head.original.size || hash.hex != head.original.sha256)
            return NotUsed("元のファイル " + changes->originalPath_ + " が記録の後で変わっています");
        changes->values_.shrink_to_fit();
        changes->gaps_.shrink_to_fit();
        // Made before changes is moved from, as it reads the path through it.
        std::string note = "修正記録：元のファイル " + changes->originalPath_ + " からの変更を表示しています";
        return {std::move(changes), std::move(note)};
    } catch (const CorrectionRecordError& e) {
        return NotUsed(e.what());
    } catch (const fs::filesystem_error&) {
        // filesystem_error derives from std::system_error, so its handler has to stand before that
        // one.
        return NotUsed("記録のパスが読めません");
    } catch (const std::system_error&) {  // no thread to hash on
        return NotUsed("元のファイルを確かめられません");
    }
}

}  // namespace trevalon
