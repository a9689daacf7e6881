#pragma once
// Every text of the journal the user may read, in one place (UTF-8). %1,
// %2 … are replaced by Format.

#include <initializer_list>
#include <string>
#include <string_view>

namespace trevalon::journal_text {

inline constexpr char kNoFolder[] = "変更の記録を残すフォルダ %1 に書き込めません（%2）．\n"
                                    "修正は続けられますが，異常終了したときに変更を復元できません．";
inline constexpr char kNotOwnFolder[] = "変更の記録を残すフォルダ %1 は，ほかのユーザーのものか，ほかのユーザーも書き込めるため使いません．\n"
                                        "修正は続けられますが，異常終了したときに変更を復元できません．";
inline constexpr char kNoWrite[] = "変更の記録 %1 を書き込めません（%2）．\n"
                                   "修正は続けられますが，異常終了したときに変更を復元できません．";
inline constexpr char kTooBig[] = "変更の記録が大きくなりすぎたため，これからの変更は記録できません．\n"
                                  "保存するまで，異常終了したときには変更を復元できません．";
inline constexpr char kRecordChanged[] = "データファイル %1 が読み込んだ後で書き換えられたため，これからの変更は記録できません．\n"
                                         "異常終了したときには変更を復元できません．";
inline constexpr char kBeforeSave[] = "保存した時点より前に戻した状態は記録できません．\n"
                                      "もう一度保存するまで，異常終了したときには変更を復元できません．";
inline constexpr char kRelockFailed[] = "保存したデータファイル %1 をほかの TREVALON から守れないため，これからの変更は記録できません．";
inline constexpr char kSaveBusy[] = "このファイルは，別に起動している TREVALON で修正中のため，上書きできません．\n"
                                    "そちらで保存するか終了してから，もう一度保存してください．\n\n%1";

// Why a journal file is not read.
inline constexpr char kNotJournal[] = "変更の記録として読めません";
inline constexpr char kNotOwn[] = "ほかのユーザーのファイルです";
inline constexpr char kTooLarge[] = "大きすぎます（%1 バイトまでです）";

// Why a change of the journal is not made again.
inline constexpr char kNothingToUndo[] = "元に戻す変更がありません";
inline constexpr char kNothingToRedo[] = "やり直す変更がありません";
inline constexpr char kNoEntry[] = "記録したときと同じ変更になりません";
inline constexpr char kUndo[] = "元に戻す";
inline constexpr char kRedo[] = "やり直し";
inline constexpr char kUnknownChange[] = "不明な変更";
inline constexpr char kReason[] = "理由の入力";
inline constexpr char kNoReasonEntry[] = "理由をつける変更がありません";

// %1 … %9 of a message replaced by the arguments in one pass (an argument
// holding "%2" stays as it is).
inline std::string Format(std::string_view message, std::initializer_list<std::string> args)
{
    std::string out;
    for (size_t i = 0; i < message.size(); ++i) {
        const size_t n = i + 1 < message.size() ? static_cast<size_t>(message[i + 1] - '1') : args.size();
        if (message[i] == '%' && n < args.size()) {
            out += args.begin()[n];
            ++i;
        } else {
            out += message[i];
        }
    }
    return out;
}

}  // namespace trevalon::journal_text
