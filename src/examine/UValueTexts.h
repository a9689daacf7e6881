/*
 * Keeps the window's wording apart from its layout; UValue.cpp passes each text through T() before
 * showing it.
 */
#pragma once
// Every text of the clicked-point window, in one place.

#include "toolkit/Text.h"

#include <QString>

namespace trevalon::value_text {

inline constexpr char kCaption[] = "データ表示";
inline constexpr char kClickedPoint[] = "クリックした点は";
// QString::arg puts the number at %1: channel 3 reads "3 チャンネル".
inline constexpr char kChannel[] = "%1 チャンネル";
inline constexpr char kFound[] = "該当するデータは %1 番です";
inline constexpr char kNotFound[] = "該当するデータは見つかりません";
inline constexpr char kInterpolate[] = "補　間";
inline constexpr char kInterpolateHint[] = "データを補間修正する";
inline constexpr char kClose[] = "閉じる";
inline constexpr char kRemoved[] = "該当するデータは削除されました";


}  // namespace trevalon::value_text
