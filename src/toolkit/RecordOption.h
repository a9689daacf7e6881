#pragma once
// "ファイル" → "修正記録を保存する": whether a save writes the correction
// record beside the file, kept between runs (on unless the user took it
// off; a kept value that is no yes or no counts as on).

#include <string>

namespace trevalon {

bool KeptRecordOption();
void KeepRecordOption(bool on);

// The program as the correction record and the report name it:
// "TREVALON 5.0".
std::string ProgramName();

}  // namespace trevalon
