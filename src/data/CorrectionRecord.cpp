/*
 * Builds a correction record as Shift-JIS CSV text and passes it to a caller's byte callback.
 * WriteCorrectionRecord compares the data set with its loaded state twice: the first pass fills
 * SummarySink, whose totals must stand before the detail, and the second streams each difference
 * through DetailSink, so the detail is not gathered in memory. Both passes must see the same data,
 * because the last line gives the first pass's counts for the second pass's lines. Text goes
 * through Out, which places commas, quotes and line ends and counts the bytes.
 */
#include "CorrectionRecord.h"

#include "Csv.h"
#include "Differences.h"
#include "Numbers.h"
#include "ShiftJis.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace trevalon {

namespace {

// Digits after the point of a plain decimal text ("12.50" → 2), or -1 for
// a text written otherwise (an exponent, no digits).
int FractionDigits(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // `after` stays -1 until the point is met, while `digits` counts both sides, so ".5" gives 1,
    // "12." gives 0 and a lone "." is refused.
    int digits = 0, after = -1;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (after >= 0) ++after;
        } else if (c == '.' && after < 0) {
            after = 0;
        } else {
            break;
        }
    }
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Text left over, such as the exponent of "1e3" or a second point, means the decimals cannot
    // be counted.
    if (i != text.size() || digits == 0) return -1;
    return after < 0 ? 0 : after;
}

std::string Number(int64_t n) { return std::to_string(n); }

std::string NumberOrEmpty(int64_t n) { return n ? std::to_string(n) : std::string(); }

// Buffers a line's fields and hands the bytes on in big pieces.
class Out {
public:
    // Keeps a reference to the callback, which must outlive this object. Destruction does not
    // flush, so the owner has to call Flush after the last line.
    explicit Out(const TBytesOut& out) : out_(out) { buf_.reserve(kFlushAt + 4096); }
    void Field(std::string_view text)
    {
        Comma();
        AppendCsvField(buf_, text);
    }
    // A text given in UTF-8: written in Shift-JIS ('?' where it has no character).
    void Utf8(std::string_view text) { Field(Utf8ToSjisLenient(text)); }
    void Int(int64_t n)
    {
        Comma();
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
        buf_.append(digits, end);
    }
    void Empty() { Comma(); }
    // The fields of a comma-joined line, each quoted where it must be.
    void Fields(std::string_view line)
    {
        Comma();
        // A blank matters only at the edge of a field, but one search over the whole line spares
        // testing each field. A line with inner blanks just takes the slower path to the same
        // result.
        const bool plain = !std::memchr(line.data(), '"', line.size()) && !std::memchr(line.data(), ' ', line.size()) &&
                           !std::memchr(line.data(), '\t', line.size());
        if (plain) {
            buf_.append(line);  // nothing to quote: the line as it is
            return;
        }
        for (size_t start = 0;;) {
            const size_t comma = line.find(',', start);
            AppendCsvField(buf_, line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            buf_ += ',';
            start = comma + 1;
        }
    }
    void End()
    {
        buf_ += "\r\n";
        first_ = true;
        // Checked only between lines, so a piece ends at a line end and may run past kFlushAt by
        // part of a line.
        if (buf_.size() >= kFlushAt) Flush();
    }
    void Blank() { End(); }
    void Flush()
    {
        if (!buf_.empty()) out_(buf_);
        handed_ += buf_.size();
        buf_.clear();
    }
    // Bytes so far, handed on or not.
    uint64_t Position() const { return handed_ + buf_.size(); }

private:
    void Comma()
    {
        if (!first_) buf_ += ',';
        first_ = false;
    }
    static constexpr size_t kFlushAt = size_t{4} << 20;
    const TBytesOut& out_;
    std::string buf_;
    uint64_t handed_ = 0;
    bool first_ = true;
};

// Totals of the first pass. `values` counts each change reported, even one whose channel the
// summaries ignore.
class SummarySink : public TDifferenceSink {
public:
    explicit SummarySink(int channels) : summaries(channels) {}
    void Changed(const TValueChange& c) override
    {
        summaries.Changed(c.loadedData, c.channel, c.before, c.after);
        ++values;
    }
    void Deleted(int, std::string_view) override
    {
        summaries.Deleted();
        ++deleted;
    }
    void Added(int, std::string_view) override { ++added; }
    TChannelSummaries summaries;
    int64_t values = 0, deleted = 0, added = 0;
};

// Writes one line per difference, with loaded data, data and channel in the same columns for the
// three kinds. Deleted and added lines leave blank what does not apply, so their row values start
// at the fifth field.
class DetailSink : public TDifferenceSink {
public:
    explicit DetailSink(Out& out) : out_(out) {}
    void Changed(const TValueChange& c) override
    {
        out_.Field(RecordWords().value);
        out_.Int(c.loadedData);
        out_.Int(c.data);
        out_.Int(c.channel);
        out_.Field(c.before);
        out_.Field(c.after);
        out_.End();
    }
    void Deleted(int loadedData, std::string_view line) override
    {
        out_.Field(RecordWords().deleted);
        out_.Int(loadedData);
        out_.Empty();
        out_.Empty();
        out_.Fields(line);
        out_.End();
    }
    void Added(int data, std::string_view line) override
    {
        out_.Field(RecordWords().added);
        out_.Empty();
        out_.Int(data);
        out_.Empty();
        out_.Fields(line);
        out_.End();
    }

private:
    Out& out_;
};

void Caption(Out& out, std::initializer_list<const char*> names)
{
    out.Field(RecordWords().caption);
    for (const char* name : names) out.Utf8(name);
    out.End();
}

// `what` is one of the RecordWords and already Shift-JIS, so it must not go through Utf8 as the
// key and the value do.
void Fact(Out& out, const std::string& what, const char* key, std::string_view utf8)
{
    out.Field(what);
    out.Utf8(key);
    out.Utf8(utf8);
    out.End();
}

}  // namespace

const TRecordWords& RecordWords()
{
    // Converted on the first call and kept from then on, so callers may hold the reference. A new
    // word needs an entry in this table, or it stays empty.
    static const TRecordWords words = [] {
        TRecordWords w;
        const std::pair<std::string TRecordWords::*, const char*> all[] = {
            {&TRecordWords::title, "修正記録"},       {&TRecordWords::format, "形式"},
            {&TRecordWords::caption, "見出し"},       {&TRecordWords::original, "元のファイル"},
            {&TRecordWords::saved, "保存したファイル"}, {&TRecordWords::save, "保存"},
            {&TRecordWords::path, "パス"},            {&TRecordWords::size, "大きさ"},
            {&TRecordWords::modified, "更新日時"},    {&TRecordWords::summary, "概要"},
            {&TRecordWords::change, "変更"},          {&TRecordWords::missing, "欠落"},
            {&TRecordWords::value, "値"},             {&TRecordWords::deleted, "削除"},
            {&TRecordWords::added, "追加"},           {&TRecordWords::end, "終わり"},
        };
        for (const auto& [member, text] : all) w.*member = Utf8ToSjis(text);
        return w;
    }();
    return words;
}

std::string CorrectionRecordPath(const std::string& recordPath)
{
    const size_t slash = recordPath.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = recordPath.rfind('.');
    // A dot starts an extension only after the name's first character: "/a.b/rec" and "/a/.rec"
    // keep their whole name, while "/a/rec.csv" loses ".csv".
    const size_t stem = dot == std::string::npos || dot <= nameStart ? recordPath.size() : dot;
    return recordPath.substr(0, stem) + ".修正記録.csv";
}

// --- Summary -------------------------------------------------------------------

TChannelSummaries::TChannelSummaries(int channels) : channels_(static_cast<size_t>(std::max(channels, 0))) {}

void TChannelSummaries::Changed(int loadedData, int channel, std::string_view before, std::string_view after)
{
    if (channel < 1 || static_cast<size_t>(channel) > channels_.size()) return;
    Channel& c = channels_[static_cast<size_t>(channel - 1)];
    ++c.changed;
    // 0 stands for "none yet", so a plain minimum would stay at 0. With changes at data 7 and then
    // 3, first becomes 3 and last stays 7.
    c.first = c.first ? std::min(c.first, loadedData) : loadedData;
    c.last = std::max(c.last, loadedData);
    double size = -1;
    std::string text = ChangeText(before, after, &size);
    // Compared by absolute size, while the text keeps its sign. The strict comparison keeps the
    // first reported of equal changes, and the start value of -1 lets a change of size 0 ("1.0" to
    // "1.00") count.
    if (!text.empty() && size > c.largest) {
        c.largest = size;
        c.largestText = std::move(text);
        c.largestData = loadedData;
    }
}

std::vector<std::string> TChannelSummaries::Fields(int channel, const TChannelHeader& header, int left) const
{
    const Channel none;
    const Channel& c = channel >= 1 && static_cast<size_t>(channel) <= channels_.size()
                           ? channels_[static_cast<size_t>(channel - 1)]
                           : none;
    // The order must match the summary caption in WriteCorrectionRecord. The deleted count is the
    // same for each channel.
    return {Number(channel),      header.numberText,        header.nameText,          header.unitText,
            Number(c.changed),    NumberOrEmpty(c.first),   NumberOrEmpty(c.last),    c.largestText,
            NumberOrEmpty(c.largestData), Number(deleted_), Number(left)};
}

std::string ChangeText(std::string_view before, std::string_view after, double* size)
{
    double x = 0, y = 0;
    // The test of y - x also turns away infinities, NaN and a difference that overflows. *size is
    // left untouched when the result is empty.
    if (!TryStrictNumber(before, x) || !TryStrictNumber(after, y) || !std::isfinite(y - x)) return {};
    const int a = FractionDigits(before), b = FractionDigits(after);
    char text[64];
    // The longer fraction wins: "12.50" to "12.7" has 2 and 1 decimals and gives "0.20". If either
    // text has an exponent, 15 significant digits are used instead.
    if (a >= 0 && b >= 0) {
        std::snprintf(text, sizeof text, "%.*f", std::max(a, b), y - x);
    } else {
        std::snprintf(text, sizeof text, "%.15g", y - x);
    }
    // A change that rounds to nothing keeps no minus sign.
    std::string out(text);
    if (out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
    if (size) *size = std::fabs(y - x);
    return out;
}

std::string LocalTimeText(int64_t ns, int digits)
{
    // Rounds down before 1970 too, so the fraction stays within 0 to 999999999: ns = -1 gives
    // second -1 and fraction 999999999, where plain division would give 0 and -1.
    const int64_t second = ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
    const int64_t fraction = ns - second * 1000000000;
    const time_t t = static_cast<time_t>(second);
    struct tm local {};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::string out(text);
    if (digits == 3 || digits == 9) {
        // Cut to milliseconds, not rounded, and padded with zeros: 5000000 ns gives ".005".
        std::snprintf(text, sizeof text, ".%0*lld", digits,
                      static_cast<long long>(digits == 3 ? fraction / 1000000 : fraction));
        out += text;
    }
    const long offset = local.tm_gmtoff;
    // The sign is written apart from the absolute value, so -12600 seconds gives "-03:30".
    std::snprintf(text, sizeof text, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 3600,
                  std::labs(offset) % 3600 / 60);
    return out + text;
}

// --- Writer ----------------------------------------------------------------------

void WriteCorrectionRecord(const TCorrectionFacts& facts, const TMeasureSet& set, const TBytesOut& bytes,
                           uint64_t* savedHashAt)
{
    SummarySink summary(set.ChannelCount());
    CompareWithLoaded(set, summary);

    const TRecordWords& w = RecordWords();
    Out out(bytes);
    out.Field(w.title);
    out.Field(w.format);
    out.Int(kCorrectionRecordVersion);
    out.End();
    Caption(out, {"項目", "内容"});
    Fact(out, w.original, "パス", facts.original.path);
    Fact(out, w.original, "大きさ", Number(static_cast<int64_t>(facts.original.size)));
    Fact(out, w.original, "SHA-256", facts.original.sha256);
    Fact(out, w.original, "更新日時", LocalTimeText(facts.original.modifiedNs, 9));
    Fact(out, w.saved, "パス", facts.saved.path);
    Fact(out, w.saved, "大きさ", Number(static_cast<int64_t>(facts.saved.size)));
    out.Field(w.saved);
    out.Field("SHA-256");
    out.Field(facts.saved.sha256.empty() ? std::string(64, '0') : facts.saved.sha256);
    // Taken before End, while the hash's 64 digits, which need no quotes, are the last bytes out.
    // The offset counts from the record's first byte, including bytes already handed on.
    if (savedHashAt) *savedHashAt = out.Position() - 64;
    out.End();
    Fact(out, w.save, "日時", LocalTimeText(facts.savedAtMs * 1000000, 3));
    Fact(out, w.save, "ユーザー", facts.login);
    Fact(out, w.save, "ホスト", facts.host);
    Fact(out, w.save, "プログラム", facts.program);
    out.Blank();

    Caption(out, {"チャンネル", "番号", "名前", "単位", "変更した値", "最初の元データ番号", "最後の元データ番号",
                  "最大の変化", "その元データ番号", "削除した行", "残った行"});
    for (int c = 1; c <= set.ChannelCount(); ++c) {
        out.Field(w.summary);
        for (const std::string& field : summary.summaries.Fields(c, set.Header(c), set.DataCount())) out.Field(field);
        out.End();
    }
    out.Blank();

    Caption(out, {"番号", "日時", "種類", "チャンネル", "最初の元データ番号", "最後の元データ番号", "数", "設定", "理由"});
    if (facts.missingChanges > 0) {
        out.Field(w.missing);
        out.Int(facts.missingChanges);
        out.Utf8("履歴の上限のため、最初の " + Number(facts.missingChanges) +
                 " 件の変更は一覧にありません（詳細の値と行はすべてあります）");
        out.End();
    }
    // Numbering continues after the dropped changes: with 3 missing, the first listed is 4.
    int number = facts.missingChanges;
    for (const TChangeFacts& change : facts.changes) {
        out.Field(w.change);
        out.Int(++number);
        out.Field(LocalTimeText(change.timeMs * 1000000, 3));
        out.Utf8(change.kind);
        if (change.channel > 0) {
            out.Int(change.channel);
        } else {
            out.Empty();
        }
        out.Int(change.first);
        out.Int(change.last);
        out.Int(change.count);
        out.Utf8(change.parameters);
        out.Utf8(change.reason);
        out.End();
    }
    out.Blank();

    Caption(out, {"元データ番号", "データ番号", "チャンネル", "元の値", "新しい値"});
    DetailSink detail(out);
    CompareWithLoaded(set, detail);
    out.Field(w.end);
    // These counts close the record; a reader that finds no such line knows it was cut short.
    out.Int(summary.values);
    out.Int(summary.deleted);
    out.Int(summary.added);
    out.End();
    // Hands on what has not reached kFlushAt; without this the tail of the record, or all of a
    // small one, would be lost.
    out.Flush();
}

}  // namespace trevalon
