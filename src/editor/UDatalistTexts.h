/*
 * Keeps the Japanese wording of the data table window as compile-time character arrays, so that
 * handlers name a text instead of spelling it out. The window code passes the chosen array through
 * T before it reaches a label, as the picking prompts show. Arrays with %1, %2 or %3 are
 * templates, and a rewording has to keep those numbered places. Some prompts quote a button's
 * caption, so the two texts change together.
 */
#pragma once
// Every text of the data table window, in one place.

#include "toolkit/Text.h"

#include <QString>

namespace trevalon::datalist_text {

inline constexpr char kCaption[] = "計測ファイル　DataList";
inline constexpr char kDataNumber[] = "データ番号";
inline constexpr char kJumpHint[] = "番号でリスト表示";
inline constexpr char kCorrected[] = "データ修正";
inline constexpr char kInterpolationPicking[] = "行間線形補間";
inline constexpr char kClose[] = "閉じる";
inline constexpr char kDeleteIdentical[] = "同一削除";
inline constexpr char kDeleteIdenticalHint[] = "同一連続データ削除";
inline constexpr char kSpikes[] = "スパイク";
inline constexpr char kSpikesHint[] = "スパイク検出";
inline constexpr char kCheck[] = "点検";
inline constexpr char kCheckHint[] = "データ点検：すべてのチャンネルを点検";
inline constexpr char kPrevious[] = "前表示";
inline constexpr char kPreviousHint[] = "前のステップ表示";
inline constexpr char kShow[] = "表示";
inline constexpr char kShowHint[] = "グラフ表示";
inline constexpr char kNext[] = "次表示";
inline constexpr char kNextHint[] = "次のステップ表示";
inline constexpr char kRowInterpolate[] = "行間補間";
inline constexpr char kRowInterpolateHint[] = "前後のデータで補間する";
inline constexpr char kRangeStartHint[] = "削除/選択開始データ番号";
inline constexpr char kTilde[] = "～";
inline constexpr char kRangeEndHint[] = "削除/選択終了データ番号";
inline constexpr char kDeleteRows[] = "行削除";
inline constexpr char kDeleteRowsHint[] = "指定した範囲のデータ行削除";
inline constexpr char kSave[] = "保存";
inline constexpr char kSaveHint[] = "修正データの保存";
inline constexpr char kAdditionPicking[] = "定数加算";
inline constexpr char kConstant[] = "定数";
inline constexpr char kConstantHint[] = "加える定数値";
inline constexpr char kUndo[] = "戻す";
inline constexpr char kUndoHint[] = "変更データを元に戻す";
inline constexpr char kAdd[] = "定数加算";
inline constexpr char kAddHint[] = "ゼロ点変動補正・定数加算";
inline constexpr char kAutoConstant[] = "定数自動設定";
inline constexpr char kAutoConstantHint[] = "加算する定数をデータから設定する";
inline constexpr char kDeleteClickedRow[] = "クリックした行データの削除";
// Qt's file dialog syntax: two semicolons part the filters and the patterns sit in the brackets,
// so only the words before the brackets are free to change.
inline constexpr char kFilter[] = "計測データファイル(*.csv);;すべて(*.*)";
inline constexpr char kCellCaption[] = "入力エラー";
inline constexpr char kSaveErrorCaption[] = "保存エラー";
inline constexpr char kSavedDone[] = "保存しました．\n\n%1";
inline constexpr char kSavedWithRecord[] = "保存しました．修正記録も書きました．\n\n%1\n%2";
// Here the data file was written and only the correction record was not, so the wording must not
// read as a failed save.
inline constexpr char kSavedNoRecord[] = "%1 を保存しましたが，修正記録は書けませんでした．\n\n%2";
inline constexpr char kReplaceCaption[] = "上書き確認";
inline constexpr char kReplace[] = "%1 は既にあります。\n置き換えますか？";
// Row deletion.
inline constexpr char kDeleteRowsCaption[] = "データ行削除";
inline constexpr char kDeleteOneRow[] = "%1 の%2行を削除しますか？";
// Both ends belong to the range: 3 ～ 7 goes with a count of 5.
inline constexpr char kDeleteRowRange[] = "%1 ～ %2 の%3行を削除しますか？";
inline constexpr char kDeleteRowCaption[] = "指定行の削除";
inline constexpr char kDeleteClicked[] = "%1番目のデータ行を削除しますか？　　　　";
inline constexpr char kDeletionRange[] =
    "削除する行範囲の指定が正しくありません．\n開始 ≦ 終了として、1 ～ %1 のデータ番号を指定してください．";
// Range picking prompts.
inline constexpr char kPickBefore[] = "補間する範囲の一つ手前のデータをクリックする";
// An interpolation is picked by the neighbours of its range, not by its ends: to fill data 5 to 7,
// click 4 and then 8. This prompt follows the first click.
inline constexpr char kPickAfter[] = "補間する範囲の一つ後のデータをクリックする";
// Follows the second click and quotes the caption in kRowInterpolate.
inline constexpr char kPressInterpolate[] = "「行間補間」ボタンを押す";
inline constexpr char kPickFirst[] = "加算する範囲の最初のデータをクリックする";
// An addition is picked by the range's own ends: clicking 5 and then 7 means data 5 to 7.
inline constexpr char kPickLast[] = "加算する範囲の最後のデータをクリックする";
// Quotes the caption in kAdd.
inline constexpr char kPressAdd[] = "「定数加算」ボタンを押す";
// Refused corrections.
inline constexpr char kRowErrorCaption[] = "行指定エラー";
inline constexpr char kInterpolationRange[] = "行間線形補間を行う行範囲の指定が正しくありません．";
inline constexpr char kAdditionRange[] = "定数加算を行う行範囲の指定が正しくありません．";
inline constexpr char kOutsideData[] = "データ番号は 1 ～ %1 の範囲で指定してください．";
// %1 is the refused data number and %2 the last one with a follower, one less than the data count:
// with 10 data, 2 to 9 can be interpolated.
inline constexpr char kPointNeighbours[] =
    "データ %1 は前後のデータがそろっていないため補間できません．\n補間できるのはデータ 2 ～ %2 です．";
// %1 is again one less than the data count, since the range needs a data on each side.
inline constexpr char kAutomaticNeighbours[] =
    "定数自動設定には加算範囲の前後のデータが必要です．\n範囲はデータ 2 ～ %1 の中で指定してください．";
inline constexpr char kChannelErrorCaption[] = "チャンネル指定エラー";
inline constexpr char kNoChannel[] = "修正するチャンネルが決まっていません．\nグラフ上のデータ点をクリックして指定してください．";
inline constexpr char kNumberErrorCaption[] = "数値エラー";
inline constexpr char kBeyondSingle[] = "値が単精度浮動小数点数の範囲を超えるため修正できません．";
inline constexpr char kNoPoint[] = "補間するデータが決まっていません．\nグラフ上のデータ点をクリックして指定してください．";
inline constexpr char kMenuEdit[] = "編集";
inline constexpr char kMenuCheck[] = "データ点検...";
inline constexpr char kData[] = "データ";


}  // namespace trevalon::datalist_text
