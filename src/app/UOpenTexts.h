/*
 * Holds the window's wording as plain char arrays, which the sources turn into QString with T()
 * where they show it. Being inline constexpr, the arrays can be included by several sources
 * without clashing at link time. Texts with %1 or %2 are patterns completed with QString::arg,
 * which replaces the lowest number first, so the order of the arguments must follow the numbers
 * and not the word order.
 */
#pragma once
// Every text of the main window, in one place.

#include "toolkit/Text.h"

#include <QString>

namespace trevalon::open_text {

inline constexpr char kCaption[] = "計測データ修正　TREVALON Ver5";
inline constexpr char kFile[] = "ファイル";
inline constexpr char kFileHint[] = "データファイル読み込み";
// The gap between the two characters is a full-width space and part of the text; comparing with
// this label needs the same character.
inline constexpr char kInterpolate[] = "補　間";
inline constexpr char kDeleteIdentical[] = "同一削除";
inline constexpr char kDeleteIdenticalHint[] = "連続する同一データ削除";
inline constexpr char kExit[] = "終　了";
inline constexpr char kLegendHint[] = "クリックしてチャンネル指定";
inline constexpr char kCredit[] = "TREVALON Project";
// A file dialog filter in Qt's form: the patterns stand in parentheses and two semicolons part the
// entries.
inline constexpr char kFilter[] = "計測データファイル(*.csv);;すべて(*.*)";
inline constexpr char kChannelSelection[] = "チャンネル選択";
inline constexpr char kChannelSelectionHint[] = "表示チャンネル選択";
inline constexpr char kChannelRange[] = "チャンネル範囲";
inline constexpr char kChannelRangeHint[] = "チャンネル範囲の選択";
inline constexpr char kCommonAxis[] = "共通軸";
inline constexpr char kCommonHint[] = "共通チャンネル指定";
inline constexpr char kChannel[] = "チャンネル";
inline constexpr char kSingleHint[] = "特定チャンネル指定";
inline constexpr char kStep[] = "ステップ";
inline constexpr char kTilde[] = "～";
inline constexpr char kReset[] = "リセット";
inline constexpr char kResetHint[] = "表示範囲を初期値に戻す";
inline constexpr char kBack[] = "戻る";
inline constexpr char kBackHint[] = "１ステップ戻る";
inline constexpr char kGraph[] = "グラフ";
inline constexpr char kGraphHint[] = "グラフを描く";
// The same word as kFile but a constant of its own, so changing one leaves the other as it is.
inline constexpr char kMenuFile[] = "ファイル";
inline constexpr char kMenuOpen[] = "ファイルを開く";
inline constexpr char kMenuExit[] = "終了";
inline constexpr char kMenuRecordOption[] = "修正記録を保存する";
inline constexpr char kMenuReport[] = "修正報告書 (PDF)...";
inline constexpr char kReportFilter[] = "PDF ファイル(*.pdf);;すべて(*.*)";
// Starts with a dot because ReportClick appends it straight to the base name: run.csv gives
// run.修正報告書.pdf.
inline constexpr char kReportName[] = ".修正報告書.pdf";
inline constexpr char kReportCaption[] = "修正報告書";
// Shown by ReportClick when no data is loaded, before a file name is asked for.
inline constexpr char kReportNoRecord[] = "データファイルが読み込まれていません．";
inline constexpr char kReportMaking[] = "修正報告書を作っています...";
// %1 takes the path the report was written to, set apart by an empty line.
inline constexpr char kReportDone[] = "修正報告書を保存しました．\n\n%1";
// Heads the warning that carries the text of a RecordError from saving the report.
inline constexpr char kReportErrorCaption[] = "修正報告書の保存エラー";
inline constexpr char kMenuRecent[] = "最近使ったファイル";
inline constexpr char kMenuClearRecent[] = "一覧を消去";
inline constexpr char kMenuNoRecent[] = "（なし）";
// %1 is the file that was not found; the second line tells the user that the entry leaves the
// list.
inline constexpr char kRecentMissing[] = "データファイル %1 が見つかりません．\n最近使ったファイルの一覧から外します．";
inline constexpr char kMenuEdit[] = "編集";
inline constexpr char kMenuStep[] = "ステップ";
inline constexpr char kMenuSpikes[] = "スパイク検出...";
inline constexpr char kMenuCheck[] = "データ点検...";
inline constexpr char kMenuView[] = "表示";
// This and the next name the two scale modes, of which SetScaleMode keeps just one checked.
inline constexpr char kMenuZeroCentred[] = "目盛：ゼロ中心";
inline constexpr char kMenuDataRange[] = "目盛：データ範囲";
inline constexpr char kMenuWholeView[] = "全体表示";
inline constexpr char kMenuOriginal[] = "元のデータを重ねる";
inline constexpr char kMenuDataTable[] = "データ表";
inline constexpr char kMenuHelp[] = "ヘルプ";
inline constexpr char kMenuHowTo[] = "使い方";
inline constexpr char kMenuVersion[] = "バージョン情報";
inline constexpr char kConfirmCaption[] = "修正データ保存確認";
inline constexpr char kConfirmLoad[] = "データが修正されていますが，保存せずに新規データファイルを読み込みますか？";
inline constexpr char kConfirmExit[] = "データが修正されていますが，保存せずに終了しますか？";
inline constexpr char kNoFile[] = "データファイルが指定されておりません";
inline constexpr char kHelpMissing[] = "使い方のページ %1 が見つかりません．";
inline constexpr char kHelpCaption[] = "readme.htm呼び出しエラー";
inline constexpr char kRangeError[] = "このチャンネル範囲を選択することはできません";
inline constexpr char kRangeCaption[] = "チャンネル選択エラー";
inline constexpr char kChannels[] = "チャンネル";
inline constexpr char kData[] = "データ";
inline constexpr char kLoading[] = "データファイルを読み込んでいます…";
inline constexpr char kDrawing[] = "グラフを描いています…";
inline constexpr char kCheckingRecord[] = "修正記録の元のファイルを確かめています…";
inline constexpr char kReadErrorCaption[] = "データファイル読み込みエラー";
// What the reader did beside taking the lines, after a load.
inline constexpr char kReadReport[] = "読み込み時の処理：";
inline constexpr char kReadUtf8[] = "文字コード: UTF-8";
inline constexpr char kReadNoteJoin[] = "　";
inline constexpr char kReadJoin[] = "，";
// In this and the next two, %1 is a count and %2 a place; the ～ after it reads as "from there on".
inline constexpr char kReadLongLines[] = "余分な列を無視 %1 行（%2～）";
inline constexpr char kReadShortLines[] = "不足する列を補完 %1 行（%2～）";
inline constexpr char kReadInnerCrs[] = "行中の CR を削除 %1 個（%2～）";
// Here %1 counts bytes and %2 stands alone, as there is a single place where the reading ended.
inline constexpr char kReadAfterEnd[] = "文字コード 26 以降の %1 バイトを無視（%2）";
// Words a place by its data number; the next one words it by a line of the header.
inline constexpr char kReadAtData[] = "データ %1";
inline constexpr char kReadAtHeader[] = "ヘッダ %1 行目";
inline constexpr char kWindowError[] = "表示範囲エラー";
inline constexpr char kStepBelowOne[] = "ステップには1以上の整数を指定してください";
inline constexpr char kFirstBelowOne[] = "表示開始データ番号には1以上の整数を指定してください";
// The boxes by name, and why a window of them cannot be drawn.
inline constexpr char kFirstBox[] = "表示開始データ番号";
inline constexpr char kLastBox[] = "表示終了データ番号";
inline constexpr char kStepBox[] = "ステップ";
// %1 is the box's name and %2 what was typed, quoted so that an empty or blank entry can be seen.
// Filled in last, typed text holding a percent sign and a digit is not taken for a placeholder.
inline constexpr char kBoxNotInteger[] = "%1 '%2' は整数ではありません．";
// %1 is the first data asked for and %2 the number of data, such as 1200 and 1000.
inline constexpr char kFirstBeyond[] = "表示開始データ番号 %1 がデータ数 %2 を超えているため，表示できません．";
// %1 is the first and %2 the last data number, such as 500 and 200.
inline constexpr char kFirstAfterLast[] = "表示開始データ番号 %1 が表示終了データ番号 %2 より大きいため，表示できません．";
// Point picking.
inline constexpr char kPickNeedsChannel[] = "クリック点のデータを表示するには，チャンネルを指定しなければなりません";
// Heads the warning a click on the graph gives while more than one channel is drawn.
inline constexpr char kPickCaption[] = "チャンネル指定エラー";


}  // namespace trevalon::open_text
