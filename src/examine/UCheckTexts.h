/*
 * Holds the wording of the record check window as plain character arrays, which T turns into
 * QString where a text is used. As inline constexpr they can be included by several sources and
 * still be one object each. Some carry the place marks %1 to %3: QString::arg fills the lowest
 * number left, so the caller's arg calls must come in that order.
 */
#pragma once
// Every text of the record check window, in one place.

#include <QString>

namespace trevalon::check_text {

inline constexpr char kCaption[] = "データ点検";
inline constexpr char kClose[] = "閉じる";
// The tests' settings, worded as their own windows word them.
inline constexpr char kSpikes[] = "スパイク";
inline constexpr char kSensitivity[] = "感度（標準偏差の倍数）";
inline constexpr char kSensitivityHint[] = "周囲のばらつきの何倍離れたデータをスパイクとするか";
inline constexpr char kHalfWidth[] = "参照幅（前後のデータ数）";
inline constexpr char kHalfWidthHint[] = "参照値（中央値）をとる前後のデータ数";
inline constexpr char kIdentical[] = "同一データ";
inline constexpr char kTolerance[] = "同一性判定条件";
inline constexpr char kToleranceHint[] = "同一データとみなす範囲";
inline constexpr char kMaximumRun[] = "最大連続数";
inline constexpr char kMaximumRunHint[] = "同一データの最大連続数";
inline constexpr char kGaps[] = "欠測";
inline constexpr char kLongestGap[] = "補間する最長";
inline constexpr char kLongestGapHint[] = "これより長い欠測と最初・最後のデータに接する欠測は補間しません";
inline constexpr char kCheck[] = "点検";
inline constexpr char kCheckHint[] = "すべてのチャンネルを点検";
inline constexpr char kCancel[] = "キャンセル";

// The listing's columns.
inline constexpr char kColumnChannel[] = "チャンネル";
inline constexpr char kColumnMark[] = "判定";
inline constexpr char kColumnName[] = "名前";
inline constexpr char kColumnUnit[] = "単位";
inline constexpr char kColumnNumbers[] = "数値";
inline constexpr char kColumnMinimum[] = "最小";
inline constexpr char kColumnMaximum[] = "最大";
inline constexpr char kColumnMean[] = "平均";
inline constexpr char kColumnDeviation[] = "標準偏差";
inline constexpr char kColumnSpikes[] = "スパイク";
inline constexpr char kColumnIdentical[] = "同一データ";
inline constexpr char kColumnGaps[] = "欠測";
inline constexpr char kColumnLongest[] = "最長";
inline constexpr char kColumnNonNumbers[] = "非数値";
inline constexpr char kAttention[] = "要確認";
inline constexpr char kNone[] = "－";
inline constexpr char kSpikesTip[] = "ダブルクリックでスパイク検出を開く";
// The count in this column is of samples to be deleted, not of runs.
inline constexpr char kIdenticalTip[] = "削除されるデータの数．ダブルクリックで連続同一データ削除を開く";
inline constexpr char kGapsTip[] = "ダブルクリックで表を最初の欠測へ移動";

// State and counts under the settings.
inline constexpr char kRunning[] = "点検中… %1 / %2 チャンネル";
inline constexpr char kChecked[] = "%1 チャンネルを点検しました．要確認 %2 チャンネル";
// %1 is the number of channels checked before the stop, %2 the total: 3 and 8 read "3 / 8".
inline constexpr char kCancelled[] = "キャンセルしました．点検したのは %1 / %2 チャンネルです";
inline constexpr char kNoRecord[] = "データファイルが読み込まれていません";

// The repair.
inline constexpr char kRepairSpikes[] = "スパイクを補間";
inline constexpr char kRepairGaps[] = "欠測を補間";
inline constexpr char kCheckAll[] = "全選択";
inline constexpr char kCheckNone[] = "全解除";
inline constexpr char kRepair[] = "まとめて修正";
inline constexpr char kRepairHint[] = "チェックしたチャンネルのスパイクと欠測を補間（1 回の「元に戻す」で戻ります）";
inline constexpr char kRepairTitle[] = "まとめて修正";
// Spikes are counted by sample, gaps by place with their samples in brackets: 4, 2 and 15 ask
// about 4 spikes and 2 gaps of 15 samples together.
inline constexpr char kAskRepair[] = "スパイク %1 個と欠測 %2 か所（%3 個）を補間します";
inline constexpr char kLeft[] = "補間できないスパイク %1 個と欠測 %2 か所はそのまま残ります．";
inline constexpr char kAskCaption[] = "確認";
inline constexpr char kNothingToRepair[] = "チェックしたチャンネルに補間できるスパイクと欠測はありません．";
inline constexpr char kRepaired[] = "修正しました";
// Spells out when the mark kAttention is given, so a change of that condition needs new words
// here.
inline constexpr char kLegend[] = "要確認：スパイク，同一データ，欠測のあるチャンネルと数値のないチャンネル";

// The bytes are decoded as UTF-8, so the arrays must be compiled as UTF-8 or the Japanese comes
// out garbled.
inline QString T(const char* s) { return QString::fromUtf8(s); }

}  // namespace trevalon::check_text
