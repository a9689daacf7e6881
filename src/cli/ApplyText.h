#pragma once
// What the apply command says: a line per record as it finishes, the
// progress bar, the summary table and its CSV form.

#include "ApplyBatch.h"

#include <string>
#include <string_view>
#include <vector>

namespace trevalon::cli {

// text as it may reach a terminal: control characters (C0, DEL, C1), the
// bidirectional controls and bytes that are no UTF-8 written as \xNN or
// \u{NNNN}, so a file's name never steers the terminal.
std::string Printable(std::string_view text);

// "[3/200] in/a.csv：完了（規則 3 のうち 2 で変更、値 120 個を書き換え、4 行を削除、0.12 秒）"
std::string RecordLine(const TBatchRecord& record, int finished, int total, bool dryRun);

// What each rule did to the record, a line each (a dry run's answer).
std::string RecordDetail(const TRecipe& recipe, const TBatchRecord& record);

// "[########            ]  40/100 記録" for a terminal width columns wide
// (at least the numbers).
std::string ProgressBar(int finished, int total, int width);

// A row per record (result, values, rows, seconds, name) and a line of
// totals.
std::string SummaryTable(const std::vector<TBatchRecord>& records, double seconds, bool dryRun);

// The same as CSV: a heading and a line per record, Shift-JIS, CR LF.
std::string SummaryCsv(const std::vector<TBatchRecord>& records, bool dryRun);

}  // namespace trevalon::cli
