#pragma once
// Where the file dialogs start: in the folder of the record that is open,
// else in the last folder a record was read from (kept between runs).

#include <QString>

namespace trevalon {

// At start: the kept folder, where it still is a folder.
void StartDialogsInKeptFolder();
// A record was read from path: its folder from now on, and kept.
void StartDialogsBeside(const QString& path);

}  // namespace trevalon
