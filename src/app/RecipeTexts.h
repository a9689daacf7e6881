/*
 * Holds the wording of the recipe menu items, dialogs and outcome window, with numbered places
 * that callers fill through QString::arg.
 */
#pragma once
// Every text of the recipe's menu items, their questions and messages.

namespace trevalon::recipe_text {

inline constexpr char kSaveItem[] = "修正手順を保存...";
inline constexpr char kApplyItem[] = "修正手順を適用...";
inline constexpr char kFilter[] = "修正手順(*.toml)";
// Without its dot, which callers add; it must agree with the pattern in kFilter.
inline constexpr char kSuffix[] = "toml";
inline constexpr char kSaveCaption[] = "修正手順の保存";
inline constexpr char kApplyCaption[] = "修正手順の適用";

// Saving.
inline constexpr char kAskRanges[] =
    "範囲を指定した変更（定数加算・行削除・行間補間）が %1 件あります．\n"
    "そのデータ番号はこの記録のものです．修正手順に含めますか？";
// SaveClick offers these three in this order and reads the answer by index, so the order there
// carries the meaning.
inline constexpr char kWithoutRanges[] = "含めない";
inline constexpr char kWithRanges[] = "含める";
inline constexpr char kCancel[] = "キャンセル";
inline constexpr char kNoRules[] = "修正手順にできる変更がありません．修正手順は保存していません．";
inline constexpr char kReplace[] = "%1 は既にあります．置き換えますか？";
inline constexpr char kReplaceCaption[] = "上書きの確認";
inline constexpr char kSaved[] = "修正手順（規則 %1 個）を %2 に保存しました．";

// Applying.
inline constexpr char kApplying[] = "修正手順を適用しています...";
inline constexpr char kNotApplied[] = "修正手順は適用していません．";
inline constexpr char kMoreProblems[] = "ほかに %1 件の問題があります．";
inline constexpr char kEmpty[] = "%1 に規則がありません．";
// The places are filled in order: name, values written, rows removed.
inline constexpr char kApplied[] = "修正手順「%1」を適用しました．書き換えた値 %2 個，削除した行 %3 行．";
inline constexpr char kAppliedNothing[] = "修正手順「%1」を適用しました．記録は変わっていません．";
inline constexpr char kClose[] = "閉じる";

}  // namespace trevalon::recipe_text
