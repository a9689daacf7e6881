/*
 * Builds the texts of a batch: a line or details for one record, the progress bar, the closing
 * table and the CSV. The functions keep no state and print nothing; the caller puts the returned
 * strings on a stream or into a file. Names and reasons bound for the terminal go through
 * Printable, while the CSV takes them unchanged, quotes them with Field and is converted to
 * Shift-JIS as a whole at the end.
 */
#include "ApplyText.h"

#include "data/ShiftJis.h"
#include "recipe/RecipeValues.h"

#include <algorithm>
#include <cstdio>

namespace trevalon::cli {

namespace {

namespace text {
const char* const kDone = "完了";
const char* const kTried = "試行";
const char* const kRefused = "拒否";
const char* const kFailed = "失敗";
const char* const kDoneLine = "%1：%2（規則 %3 のうち %4 で変更、値 %5 個を書き換え、%6 行を削除、%7 秒%8）";
const char* const kNothingWritten = "、書き込みなし";
const char* const kTroubleLine = "%1：%2：%3";
const char* const kRecords = "記録";
const char* const kHeading = "結果        値        行      秒  記録\n";
const char* const kTotals = "計 %1 記録（%2 %3、拒否 %4、失敗 %5）、値 %6 個、%7 行、%8 秒\n";
const char* const kCsvHeading =
    "入力,出力,結果,規則,変更した規則,書き換えた値,削除した行,見つけたスパイク,補間したスパイク,端のスパイク,"
    "補間した欠測,残した欠測,秒,理由";
}  // namespace text

std::string N(long long v) { return std::to_string(v); }

std::string Seconds(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", s);
    return buf;
}

// The code point of the UTF-8 character of n bytes at p.
char32_t CodePoint(const unsigned char* p, size_t n)
{
    if (n == 1) return p[0];
    // The mask keeps the lead byte's payload bits, and each following byte adds six. For E2 80 8E,
    // n is 3 and the mask 0x0F: 2, then 0x80, then 0x200E.
    char32_t c = p[0] & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}

// Expects the first byte of a well-formed character; a continuation byte would be counted as the
// start of two.
size_t LengthOf(unsigned char lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// True for control characters, which can move the cursor or break the line, and for the marks,
// embeddings, overrides and isolates that change the direction of text. Newline and tab are among
// them, so a shown name stays on one line.
bool Steers(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           c == 0x200E || c == 0x200F || c == 0x061C;
}

const char* StatusWord(const TBatchRecord& r, bool dryRun)
{
    switch (r.status) {
    case TBatchRecord::Status::Done: return dryRun ? text::kTried : text::kDone;
    case TBatchRecord::Status::Refused: return text::kRefused;
    case TBatchRecord::Status::Failed: return text::kFailed;
    }
    return "";
}

int RulesChanged(const TApplyReport& report)
{
    return static_cast<int>(std::count_if(report.rules.begin(), report.rules.end(),
                                          [](const TRuleOutcome& o) { return o.changed; }));
}

// Sums over a record's rules.
struct Sums {
    // All stay 0 for the emptied report of a refused or failed record.
    int spikesFound = 0, spikesRepaired = 0, spikesAtEnds = 0, gapsFilled = 0, gapsLeft = 0;
    explicit Sums(const TApplyReport& report)
    {
        for (const TRuleOutcome& o : report.rules) {
            spikesFound += o.spikesFound, spikesRepaired += o.spikesRepaired, spikesAtEnds += o.spikesAtEnds;
            gapsFilled += o.gapsFilled, gapsLeft += o.gapsLeft;
        }
    }
};

std::string Padded(const std::string& s, size_t width)
{
    // Counts bytes, so it suits the ASCII numbers given to it. A longer text is returned whole and
    // pushes its column wider instead of being cut.
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// A CSV field, quoted where a reader needs it.
std::string Field(const std::string& s)
{
    // Commas, quotes, line breaks and a space at either end call for quoting, and inner quotes are
    // doubled: a"b becomes "a""b". The empty test has to come before front and back, which need at
    // least one character.
    if (s.find_first_of(",\"\r\n") == std::string::npos && (s.empty() || (s.front() != ' ' && s.back() != ' ')))
        return s;
    std::string out = "\"";
    for (const char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

}  // namespace

std::string Printable(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    char buf[16];
    while (!text.empty()) {
        // Takes the longest valid run, then a single byte that does not fit, and starts over
        // behind it. The bytes 61 FF 62 come out as a, \xFF, b. Removing that one byte keeps the
        // loop moving even when the valid run is empty.
        const size_t valid = Utf8Prefix(text);
        for (size_t i = 0; i < valid;) {
            const auto* p = reinterpret_cast<const unsigned char*>(text.data() + i);
            const size_t n = LengthOf(*p);
            const char32_t c = CodePoint(p, n);
            if (!Steers(c)) {
                out.append(text.substr(i, n));
            } else if (c < 0x80) {
                std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
                out += buf;
            } else {
                // The other form tells the character U+0085 from a stray byte 0x85, which is shown
                // as \x85.
                std::snprintf(buf, sizeof buf, "\\u{%04X}", static_cast<unsigned>(c));
                out += buf;
            }
            i += n;
        }
        text.remove_prefix(valid);
        if (text.empty()) break;
        std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(text.front())));
        out += buf;
        text.remove_prefix(1);
    }
    return out;
}

std::string RecordLine(const TBatchRecord& r, int finished, int total, bool dryRun)
{
    const std::string head = "[" + N(finished) + "/" + N(total) + "] ";
    const std::string name = Printable(r.input);
    if (r.status != TBatchRecord::Status::Done)
        return head + Format(text::kTroubleLine, {name, StatusWord(r, dryRun), Printable(r.reason)});
    return head + Format(text::kDoneLine, {name, StatusWord(r, dryRun), N(static_cast<long long>(r.report.rules.size())),
                                           N(RulesChanged(r.report)), N(r.report.ValuesWritten()),
                                           N(r.report.RowsRemoved()), Seconds(r.seconds),
                                           dryRun ? text::kNothingWritten : ""});
}

std::string RecordDetail(const TRecipe& recipe, const TBatchRecord& record)
{
    std::string out = Printable(record.input) + "\n";
    if (record.status != TBatchRecord::Status::Done) return out + "  " + Printable(record.reason) + "\n";
    // Rules and outcomes are paired by position, so the shorter list sets the end; the rule
    // numbers shown begin at 1.
    for (size_t i = 0; i < record.report.rules.size() && i < recipe.rules.size(); ++i)
        out += "  " + Printable(OutcomeText(recipe.rules[i], static_cast<int>(i) + 1, record.report.rules[i])) + "\n";
    return out;
}

std::string ProgressBar(int finished, int total, int width)
{
    // The finished count is padded to the digits of the total, so the bar keeps its length as the
    // count grows.
    const std::string count = " " + Padded(N(finished), N(total).size()) + "/" + N(total) + " " + text::kRecords;
    const int countWidth = static_cast<int>(count.size()) - 2;  // 記録 is 6 bytes, 4 columns
    const int bar = std::max(0, width - countWidth - 3);
    // Multiplied as long long because bar times finished could exceed an int. With no records the
    // bar is full, which also avoids dividing by zero.
    const int filled = total > 0 ? static_cast<int>(static_cast<long long>(bar) * finished / total) : bar;
    return "[" + std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(bar - filled), ' ') +
           "]" + count;
}

std::string SummaryTable(const std::vector<TBatchRecord>& records, double seconds, bool dryRun)
{
    std::string out = text::kHeading;
    int done = 0, refused = 0, failed = 0;
    long long values = 0, rows = 0;
    for (const TBatchRecord& r : records) {
        const bool ok = r.status == TBatchRecord::Status::Done;
        done += ok, refused += r.status == TBatchRecord::Status::Refused, failed += r.status == TBatchRecord::Status::Failed;
        // Added whatever the status, which relies on ApplyToRecord having emptied the report of a
        // refused or failed record.
        values += r.report.ValuesWritten(), rows += r.report.RowsRemoved();
        // The status word needs no padding, as each one is two characters of equal width. A dash
        // keeps "not applied" apart from a true count of 0.
        out += std::string(StatusWord(r, dryRun)) + "  " + Padded(ok ? N(r.report.ValuesWritten()) : "-", 10) +
               Padded(ok ? N(r.report.RowsRemoved()) : "-", 10) + Padded(Seconds(r.seconds), 8) + "  " +
               Printable(r.input) + "\n";
    }
    return out + Format(text::kTotals, {N(static_cast<long long>(records.size())), dryRun ? text::kTried : text::kDone,
                                        N(done), N(refused), N(failed), N(values), N(rows), Seconds(seconds)});
}

std::string SummaryCsv(const std::vector<TBatchRecord>& records, bool dryRun)
{
    std::string out = std::string(text::kCsvHeading) + "\r\n";
    for (const TBatchRecord& r : records) {
        const Sums sums(r.report);
        const bool ok = r.status == TBatchRecord::Status::Done;
        // The order must match kCsvHeading column by column. Counts stay empty unless the record
        // is done, while the seconds are filled in for each record.
        const std::vector<std::string> fields = {
            r.input,
            r.output,
            StatusWord(r, dryRun),
            ok ? N(static_cast<long long>(r.report.rules.size())) : "",
            ok ? N(RulesChanged(r.report)) : "",
            ok ? N(r.report.ValuesWritten()) : "",
            ok ? N(r.report.RowsRemoved()) : "",
            ok ? N(sums.spikesFound) : "",
            ok ? N(sums.spikesRepaired) : "",
            ok ? N(sums.spikesAtEnds) : "",
            ok ? N(sums.gapsFilled) : "",
            ok ? N(sums.gapsLeft) : "",
            Seconds(r.seconds),
            r.reason,
        };
        std::string line;
        for (size_t i = 0; i < fields.size(); ++i) line += (i > 0 ? "," : "") + Field(fields[i]);
        out += line + "\r\n";
    }
    return Utf8ToSjisLenient(out);
}

}  // namespace trevalon::cli
