#pragma once
// The user's reason for a change, as the history keeps it. A reason comes
// from the keyboard, the clipboard or a journal file, and ends in the
// correction record (Shift-JIS) and the report, so it is checked before it
// is kept: tabs and line breaks become spaces, spaces at either end go,
// and a text that is no UTF-8, holds another control or a bidirectional
// formatting character, a character Shift-JIS cannot hold, or more than
// kMaxReasonChars characters is refused (ReasonError, worded in Japanese).

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace trevalon {

inline constexpr size_t kMaxReasonChars = 400;

class ReasonError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The reason as kept for typed (UTF-8); throws ReasonError. The empty
// text is no reason.
std::string CleanReason(std::string_view typed);

}  // namespace trevalon
