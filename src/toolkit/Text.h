#pragma once
// The windows' texts are UTF-8 literals; T makes one a QString.

#include <QString>

namespace trevalon {

inline QString T(const char* s) { return QString::fromUtf8(s); }

}  // namespace trevalon
