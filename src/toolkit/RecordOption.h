#pragma once
// "ファイル" → "修正記録を保存する": whether a save writes the correction
// record beside the file, kept between runs (on unless the user took it
// off; a kept value that is no yes or no counts as on).

namespace trevalon {

bool KeptRecordOption();
void KeepRecordOption(bool on);

}  // namespace trevalon
