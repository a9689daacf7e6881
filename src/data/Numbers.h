#pragma once
// Text-to-number rules for cell and box texts. Independent of the process
// locale: the decimal point is always the full stop.

#include "PlainDecimal.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace trevalon {

// Raised when a cell or box text is not the number it must be. Carries the
// offending bytes (Shift-JIS) and a ready UTF-8 message for the error box.
class ConversionError : public std::runtime_error {
public:
    enum class Kind { Float, Integer };
    ConversionError(Kind kind, std::string_view text);
    // For a text typed into a box: the message shows it as typed (UTF-8),
    // also where Shift-JIS cannot hold a character of it.
    ConversionError(Kind kind, std::string_view text, std::string_view typed);
    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }

private:
    Kind kind_;
    std::string text_;
};

// The general conversion behind StrictNumber, without its shortcut for
// plain decimal texts: the reference the shortcut agrees with.
bool TryStrictNumberGeneral(std::string_view text, double& value);

// StrictNumber without the exception: false where StrictNumber throws.
inline bool TryStrictNumber(std::string_view text, double& value)
{
    const char* p = text.data();
    const char* end = p + text.size();
    if (detail::ScanPlainDecimal(p, end, value) && p == end) return true;
    return TryStrictNumberGeneral(text, value);
}

namespace detail {
[[noreturn]] void RefuseNumber(std::string_view text);
}

// Blanks, sign, digits with at most one point (a lone point is 0), optional
// exponent, blanks; anything else throws ConversionError(Float).
inline double StrictNumber(std::string_view text)
{
    double value = 0;
    if (!TryStrictNumber(text, value)) detail::RefuseNumber(text);
    return value;
}

// Blanks, sign, digits, nothing after; must fit 32 bits signed.
int StrictInteger(std::string_view text);

// The longest leading number of the text (white space skipped), 0 if none.
double LeadingNumber(std::string_view text);
// LeadingNumber without its shortcut for plain decimal texts.
double LeadingNumberGeneral(std::string_view text);

}  // namespace trevalon
