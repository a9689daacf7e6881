// verify ORIGINAL SAVED RECORD: the saved file held against the original
// and the changes its correction record lists.
#include "Commands.h"
#include "Inputs.h"

#include "data/CorrectionRecordReader.h"
#include "data/Differences.h"
#include "data/ShiftJis.h"

#include <ostream>
#include <string>
#include <vector>

namespace trevalon::cli {

namespace {

constexpr size_t kShown = 20;

// The differences found, the first ones kept in words. What concerns the
// files or the record as a whole is shown ahead of the data, however late
// it is found.
class Findings {
public:
    // Past the limit the text is dropped but still counted, so Total stays exact.
    void Add(std::string text)
    {
        if (shown_.size() + whole_.size() < kShown) shown_.push_back(std::move(text));
        ++count_;
    }
    // Makes room by giving up the latest row finding. With 20 of those kept, a first finding about
    // a whole file makes 21, so the last of shown_ goes and 1 + 19 remain, while the count says
    // 21. whole_ stops at 20, so shown_ is not empty when pop_back runs.
    void AddAboutWhole(std::string text)
    {
        ++count_;
        if (whole_.size() == kShown) return;
        whole_.push_back(std::move(text));
        if (shown_.size() + whole_.size() > kShown) shown_.pop_back();
    }
    // Only counted: no words are made once enough are kept.
    bool Full() const { return shown_.size() + whole_.size() >= kShown; }
    void Count() { ++count_; }
    int64_t Total() const { return count_; }
    void Print(std::ostream& out) const
    {
        for (const std::string& s : whole_) out << s << "\n";
        for (const std::string& s : shown_) out << s << "\n";
        const size_t shown = whole_.size() + shown_.size();
        if (count_ > static_cast<int64_t>(shown))
            out << "違いは全部で " << count_ << " 件です（最初の " << shown << " 件を示しました）\n";
        else
            out << "違いは " << count_ << " 件です\n";
    }

private:
    std::vector<std::string> whole_, shown_;
    int64_t count_ = 0;
};

std::string Data(int data, int loaded)
{
    return "データ " + std::to_string(data) + "（元のデータ " + std::to_string(loaded) + "）";
}

// A change the record lists for the row being compared, its texts copied
// (the reader's views go with its next line).
struct Listed {
    // data is the row number in the saved file as the record states it, at the line of the
    // correction record to name in a message.
    int channel, data;
    std::string before, after;
    uint64_t at;
};

// Walks three sequences in step: the rows of the original (k), the rows of the saved file (s) and
// the detail lines of the record (d_, valid while have_ is true). Each detail line moves the walk
// according to its kind, and Advance counts it as it is left behind. Run is called once, and
// Summaries and Lines hold their full values only after it. The record sets, the reader and the
// findings are held by reference and must outlive the object.
class Check {
public:
    Check(const TInput& original, const TInput& saved, CorrectionRecordReader& record, Findings& found)
        : o_(original.set), s_(saved.set), record_(record), found_(found),
          summaries_(saved.set.ChannelCount())
    {
    }

    void Run()
    {
        have_ = record_.Next(d_);
        int s = 1;
        const int n = o_.DataCount();
        for (int k = 1; k <= n; ++k) {
            // Clears stale lines first: one left in d_ would match no later row and would block
            // all the lines behind it.
            Behind(k);
            // An added row is placed by its number in the saved file, so it uses up a saved row
            // while k stands still.
            while (have_ && d_.kind == TDetailLine::Kind::Added && d_.data == s) {
                Added(s);
                ++s;
                Advance();
            }
            // A deleted row uses up an original row only. If data 5 was deleted, k goes on to 6
            // while s stays at 5, so original 6 is compared with saved 5.
            if (have_ && d_.kind == TDetailLine::Kind::Deleted && d_.loadedData == k) {
                summaries_.Deleted();
                const std::string_view line = o_.DataLine(k, scratchO_);
                if (line != d_.line)
                    found_.Add("元のデータ " + std::to_string(k) + ": 記録では削除した行が" + Shown(d_.line) +
                               "、元のファイルでは" + Shown(line));
                Advance();
                continue;
            }
            listed_.clear();
            // All value lines of this row are gathered before it is compared, because Pair needs
            // them together to tell a listed change from an unlisted one.
            while (have_ && d_.kind == TDetailLine::Kind::Value && d_.loadedData == k) {
                summaries_.Changed(k, d_.channel, d_.before, d_.after);
                if (d_.channel < 1 || d_.channel > o_.ChannelCount()) {
                    found_.Add("修正記録の " + std::to_string(d_.at) + " 行目: チャンネル " + std::to_string(d_.channel) +
                               " はありません");
                } else {
                    listed_.push_back({d_.channel, d_.data, std::string(d_.before), std::string(d_.after), d_.at});
                }
                Advance();
            }
            // The saved file has run out. One finding covers all remaining original rows, and the
            // detail lines not yet read are left to the loop below.
            if (s > s_.DataCount()) {
                Missing(k);
                break;
            }
            Pair(k, s++);
        }
        // What remains belongs after the last original row. Only added rows continuing at s can
        // still be in order; other lines have no row to refer to and are reported one by one.
        for (; have_; Advance()) {
            if (d_.kind == TDetailLine::Kind::Added && d_.data == s) {
                Added(s++);
                continue;
            }
            found_.Add("修正記録の " + std::to_string(d_.at) + " 行目: 元のファイルにも保存したファイルにもない行です");
        }
        // s is now the first saved row that nothing accounted for. The whole surplus makes one
        // finding, which quotes its first row.
        if (s <= s_.DataCount())
            found_.Add("データ " + std::to_string(s) + " から " + std::to_string(s_.DataCount()) +
                       ": 保存したファイルの記録にない行です（" + Shown(s_.DataLine(s, scratchS_)) + " ほか）");
    }

    const TChannelSummaries& Summaries() const { return summaries_; }
    // Detail lines read: values, deleted, added.
    TDetailCounts Lines() const { return {lines_[0], lines_[1], lines_[2]}; }

private:
    void Advance()
    {
        // The kind serves as the index, so the order of TDetailLine::Kind must agree with the
        // order in which Lines returns the counts.
        if (have_) ++lines_[static_cast<int>(d_.kind)];
        have_ = record_.Next(d_);
    }

    // Detail lines of data already passed: out of order, or a value of a
    // deleted data.
    void Behind(int k)
    {
        // Added lines are left alone, since they are placed by their saved number and not by
        // loadedData.
        while (have_ && d_.kind != TDetailLine::Kind::Added && d_.loadedData < k) {
            found_.Add("修正記録の " + std::to_string(d_.at) + " 行目: 元のデータ " + std::to_string(d_.loadedData) +
                       " の行が順序どおりにないか、重なっています");
            Advance();
        }
    }

    void Added(int s)
    {
        const std::string_view line = s <= s_.DataCount() ? s_.DataLine(s, scratchS_) : std::string_view();
        // The range is tested apart from the text because a missing row is represented by an empty
        // view, which would otherwise equal an empty line in the record.
        if (s > s_.DataCount() || line != d_.line)
            found_.Add("データ " + std::to_string(s) + ": 記録では加えた行が" + Shown(d_.line) + "、保存したファイルでは" +
                       (s > s_.DataCount() ? std::string("行がありません") : Shown(line)));
    }

    void Missing(int k)
    {
        found_.Add("元のデータ " + std::to_string(k) + " から " + std::to_string(o_.DataCount()) +
                   ": 保存したファイルに行がありません（記録では削除していません）");
        // These lines were already taken from the reader, so the closing loop in Run will not see
        // them; they have to be reported here.
        for (const Listed& l : listed_)
            found_.Add("修正記録の " + std::to_string(l.at) + " 行目: 保存したファイルにないデータの値です");
    }

    // Original data k against saved data s, with the changes listed for k.
    void Pair(int k, int s)
    {
        // Each side has its own scratch string, so fetching the second line cannot disturb text
        // the first view may refer to.
        const std::string_view a = o_.DataLine(k, scratchO_), b = s_.DataLine(s, scratchS_);
        if (listed_.empty()) {
            // With no change listed, equal lines are settled by one comparison without splitting
            // them into fields.
            if (a == b) return;
            ForEachDifferentField(a, b, [&](int c, std::string_view x, std::string_view y) { Unlisted(k, s, c, x, y); });
            return;
        }
        size_t next = 0;
        detail::FieldWalk wa(a), wb(b);
        // Goes on until both lines and the listed changes are used up, so a longer line on either
        // side is still followed to its end.
        for (int c = 1; !wa.Done() || !wb.Done() || next < listed_.size(); ++c) {
            const std::string_view x = wa.Next(), y = wb.Next();
            if (next < listed_.size() && listed_[next].channel < c) {
                // A channel listed twice, or none the data has.
                found_.Add("修正記録の " + std::to_string(listed_[next].at) + " 行目: チャンネル " +
                           std::to_string(listed_[next].channel) + " の値が重なっているか、そのチャンネルがありません");
                ++next;
                --c;
                continue;
            }
            // A field with no listed change must be the same text on both sides.
            if (next == listed_.size() || listed_[next].channel != c) {
                if (x != y) Unlisted(k, s, c, x, y);
                continue;
            }
            // A listed change has to agree in three ways: the saved row number, the old text and
            // the new text. For a change from 1.0 to 1.5 the original must hold "1.0" and the
            // saved file "1.5"; "1.50" is a difference, since texts are compared and not numbers.
            const Listed& l = listed_[next++];
            const std::string where = ", チャンネル " + std::to_string(c) + ": ";
            if (l.data != s)
                found_.Add("元のデータ " + std::to_string(k) + where + "記録ではデータ " + std::to_string(l.data) +
                           "、保存したファイルではデータ " + std::to_string(s));
            if (x != l.before)
                found_.Add(Data(s, k) + where + "記録では元の値が" + Shown(l.before) + "、元のファイルでは" + Shown(x));
            if (y != l.after)
                found_.Add(Data(s, k) + where + "記録では新しい値が" + Shown(l.after) + "、保存したファイルでは" + Shown(y));
        }
    }

    void Unlisted(int k, int s, int c, std::string_view x, std::string_view y)
    {
        // Files that differ in very many cells reach this often, so the message is not even built
        // when it would be dropped.
        if (found_.Full()) {
            found_.Count();
            return;
        }
        found_.Add(Data(s, k) + ", チャンネル " + std::to_string(c) + ": 記録にない変更です（元のファイルでは" + Shown(x) +
                   "、保存したファイルでは" + Shown(y) + "）");
    }

    const TMeasureSet& o_;
    const TMeasureSet& s_;
    CorrectionRecordReader& record_;
    Findings& found_;
    TChannelSummaries summaries_;
    TDetailLine d_;
    bool have_ = false;
    std::vector<Listed> listed_;
    std::string scratchO_, scratchS_;
    int64_t lines_[3] = {};
};

// Reads size and sha256, so it may be called only after Hashed has returned true.
void CheckFile(const char* which, const TFileFacts& recorded, const TInput& file, Findings& found)
{
    if (recorded.size != file.size)
        found.AddAboutWhole(std::string(which) + ": 大きさが記録と違います（記録では " + std::to_string(recorded.size) +
                  " バイト、ファイルは " + std::to_string(file.size) + " バイト）");
    if (recorded.sha256 != file.sha256)
        found.AddAboutWhole(std::string(which) + ": SHA-256 が記録と違います（記録では " + recorded.sha256 + "、ファイルは " +
                  file.sha256 + "）");
}

// Rebuilds each channel's summary from the detail lines gathered in Check::Run, the saved header
// and the saved row count, and expects the record's fields to be identical. It must therefore
// follow Run.
void CheckSummary(const TRecordHead& head, const TChannelSummaries& summaries, const TMeasureSet& saved,
                  Findings& found)
{
    const int channels = saved.ChannelCount();
    if (static_cast<int>(head.summary.size()) != channels)
        found.AddAboutWhole("修正記録の概要が " + std::to_string(head.summary.size()) + " チャンネル分あります（保存したファイルは " +
                  std::to_string(channels) + " チャンネル）");
    // If the channel counts disagree, only the channels both sides have are compared. Index 0 is
    // channel 1.
    for (size_t i = 0; i < head.summary.size() && static_cast<int>(i) < channels; ++i) {
        const int c = static_cast<int>(i) + 1;
        const std::vector<std::string> expected = summaries.Fields(c, saved.Header(c), saved.DataCount());
        if (head.summary[i] != expected)
            found.AddAboutWhole("修正記録の " + std::to_string(head.summaryLines[i]) + " 行目: チャンネル " + std::to_string(c) +
                      " の概要が詳細と合いません");
    }
}

}  // namespace

int Verify(const std::string& original, const std::string& saved, const std::string& record, std::ostream& out,
           std::ostream& err)
{
    // Findings are collected and printed only at the end, so a file that cannot be read or hashed
    // leaves nothing on out.
    try {
        CorrectionRecordReader reader(record);
        TInputs inputs(original, saved, true);
        if (!inputs.Read(err)) return kTrouble;
        const TInput& a = inputs.a;
        const TInput& b = inputs.b;
        Findings found;
        // Without equal channel counts the rows are not compared, but the sizes and hashes further
        // down still are.
        if (a.set.ChannelCount() != b.set.ChannelCount()) {
            found.AddAboutWhole("チャンネル数が違います（元のファイルは " + std::to_string(a.set.ChannelCount()) +
                      "、保存したファイルは " + std::to_string(b.set.ChannelCount()) + "）");
        } else {
            for (const THeaderChange& h : CompareHeaders(a.set, b.set))
                found.Add("ヘッダ " + std::to_string(h.line) + " 行目, チャンネル " + std::to_string(h.channel) +
                          ": 記録にない変更です（元のファイルでは" + Shown(h.before) + "、保存したファイルでは" +
                          Shown(h.after) + "）");
            Check check(a, b, reader, found);
            check.Run();
            CheckSummary(reader.Head(), check.Summaries(), b.set, found);
            // Both the counts and Ended are asked for only now, after Run has read the detail
            // lines to their end. When the closing line is absent there are no stated totals to
            // compare, so only its absence is reported.
            const TDetailCounts seen = check.Lines(), said = reader.Counts();
            if (!reader.Ended()) {
                found.AddAboutWhole("修正記録が途中で終わっています（最後の「終わり」の行がありません）");
            } else if (seen.values != said.values || seen.deleted != said.deleted || seen.added != said.added) {
                found.AddAboutWhole("修正記録の詳細は値 " + std::to_string(seen.values) + " 行、削除 " + std::to_string(seen.deleted) +
                          " 行、追加 " + std::to_string(seen.added) + " 行ですが、終わりの行では値 " +
                          std::to_string(said.values) + " 行、削除 " + std::to_string(said.deleted) + " 行、追加 " +
                          std::to_string(said.added) + " 行です");
            }
        }
        // The hashes are taken while the rest is compared.
        if (!inputs.Hashed(err)) return kTrouble;
        // The hashing threads write size and sha256, so these checks have to come after the join
        // in Hashed.
        CheckFile("元のファイル", reader.Head().original, a, found);
        CheckFile("保存したファイル", reader.Head().saved, b, found);
        if (found.Total() == 0) {
            out << "一致\n";
            return kSame;
        }
        found.Print(out);
        return kDiffer;
    } catch (const CorrectionRecordError& e) {
        err << e.what() << "\n";
        return kTrouble;
    } catch (const std::exception& e) {
        err << "確かめられません（" << e.what() << "）\n";
        return kTrouble;
    }
}

}  // namespace trevalon::cli
