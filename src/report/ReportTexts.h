/*
 * Holds the report's wording as plain constants, grouped by section: files, summary, changes,
 * graphs, deleted rows. QString::arg fills the lowest number left first, wherever it stands, so
 * words may be moved around a placeholder as long as its number keeps its meaning.
 */
#pragma once
// Every text of the correction report (UTF-8), in one place. %1, %2 …
// are filled by QString::arg.

namespace trevalon::report_text {

inline constexpr char kTitle[] = "修正報告書";
inline constexpr char kFiles[] = "ファイルと作成";
inline constexpr char kItem[] = "項目";
inline constexpr char kContent[] = "内容";
inline constexpr char kOriginal[] = "元のファイル";
inline constexpr char kSaved[] = "保存したファイル";
inline constexpr char kNotSaved[] = "未保存";
inline constexpr char kNotSavedNote[] = "未保存：この報告書は，保存していない今の修正を示します．";
// The full-width space in front is part of the text and indents the row; the two rows after it do
// the same.
inline constexpr char kSize[] = "　大きさ";
inline constexpr char kSha[] = "　SHA-256";
inline constexpr char kModified[] = "　更新日時";
inline constexpr char kBytes[] = "%1 バイト";
inline constexpr char kMade[] = "作成日時";
inline constexpr char kBy[] = "作成者";
inline constexpr char kProgram[] = "プログラム";
inline constexpr char kShape[] = "チャンネル数とデータ数";
inline constexpr char kShapeText[] = "%1 チャンネル，読み込んだとき %2 データ，今 %3 データ";
inline constexpr char kChangedValues[] = "変更した値";
inline constexpr char kDeletedRows[] = "削除した行";
inline constexpr char kCount[] = "%1 個";
inline constexpr char kRows[] = "%1 行";

inline constexpr char kSummary[] = "チャンネルごとの概要";
inline constexpr char kChannel[] = "チャンネル";
inline constexpr char kName[] = "名前";
inline constexpr char kUnit[] = "単位";
inline constexpr char kRange[] = "元データ番号の範囲";
inline constexpr char kLargest[] = "最大の変化";
inline constexpr char kLargestAt[] = "その元データ番号";
inline constexpr char kUnchanged[] = "値を変更していないチャンネル：%1 本";
inline constexpr char kNoValues[] = "値を変更したチャンネルはありません．";

inline constexpr char kChanges[] = "変更の一覧";
inline constexpr char kNumber[] = "番号";
inline constexpr char kTime[] = "日時";
inline constexpr char kKind[] = "種類";
inline constexpr char kCountCaption[] = "数";
inline constexpr char kParameters[] = "設定";
inline constexpr char kReason[] = "理由";
inline constexpr char kNoChanges[] = "変更はありません．";
// %1 counts changes the history no longer holds, not those cut from a long table; kChangesCut is
// for these.
inline constexpr char kMissing[] = "履歴の上限のため，最初の %1 件の変更は一覧にありません（値と行の違いはすべて修正記録にあります）．";
inline constexpr char kChangesCut[] = "ほかに %1 件の変更があります（すべて修正記録にあります）．";

inline constexpr char kGraphs[] = "変更した区間";
// The two literals join into one text. With 350 stretches and 200 graphs, %1 is 200 and %2 is 350.
inline constexpr char kGraphsHowTo[] = "区間は，一つのチャンネルで続けて変更したサンプルの並びです．変更したサンプルの多い順に %1 区間をグラフで示します（全 %2 区間）．"
                                       "横軸は読み込んだときのデータ番号です．";
inline constexpr char kLegendCorrected[] = "修正後の値";
inline constexpr char kLegendOriginal[] = "元の値";
inline constexpr char kLegendChanged[] = "変更したサンプル";
inline constexpr char kGraphCaption[] = "区間 %1　チャンネル %2 %3 [%4]　元データ %5（%6 個）";
// Kept apart from the caption, as a stretch without a numeric change has no largest one; the space
// in front lets it follow directly.
inline constexpr char kGraphLargest[] = "　最大の変化 %1（元データ %2）";
inline constexpr char kRest[] = "そのほかの区間";
inline constexpr char kStretch[] = "区間";
inline constexpr char kRestCut[] = "ほかに %1 区間あります（すべての値は修正記録にあります）．";

inline constexpr char kDeleted[] = "削除した行";
inline constexpr char kFirstLine[] = "最初の行の値";
// Gives no number, unlike kRestCut: the facts only note that runs were left out.
inline constexpr char kDeletedCut[] = "ほかにも削除した行があります（すべて修正記録にあります）．";
inline constexpr char kNoDeleted[] = "削除した行はありません．";

}  // namespace trevalon::report_text
