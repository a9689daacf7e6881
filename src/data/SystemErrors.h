#pragma once
// System error numbers and kinds of file in words (Japanese), for the
// messages of the reader, the writer and the journal.

#include <string>
#include <sys/types.h>

namespace trevalon {

// A system error number in words.
std::string SystemReason(int err);

// Why a file of this kind (st_mode) is not read or written: it is no
// regular file.
std::string NotRegularReason(mode_t mode);

}  // namespace trevalon
