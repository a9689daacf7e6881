// The Shift-JIS helpers on arbitrary bytes: conversions never fail where
// they promise not to, give well-formed text, agree with each other, and a
// cut never splits a double-byte character.
#include "data/ShiftJis.h"

#include "FuzzCheck.h"

#include <string>

using namespace trevalon;

namespace {

// Well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool WellFormed(const std::string& s, size_t* codePoints = nullptr)
{
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++count) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n;
        unsigned cp;
        if (c < 0x80) {
            n = 1, cp = c;
        } else if ((c >> 5) == 6) {
            n = 2, cp = c & 0x1F;
        } else if ((c >> 4) == 14) {
            n = 3, cp = c & 0x0F;
        } else if ((c >> 3) == 30) {
            n = 4, cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char t = static_cast<unsigned char>(s[i + k]);
            if ((t >> 6) != 2) return false;
            cp = (cp << 6) | (t & 0x3F);
        }
        static const unsigned kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n;
    }
    if (codePoints) *codePoints = count;
    return true;
}

size_t Width(char c) { return IsSjisLeadByte(static_cast<unsigned char>(c)) ? 2 : 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // Any bytes read as Shift-JIS give well-formed UTF-8.
    const std::string utf8 = SjisToUtf8Lenient(bytes);
    FUZZ_CHECK(WellFormed(utf8), "SjisToUtf8Lenient gave malformed UTF-8");

    // Any UTF-8 text goes to Shift-JIS; the strict conversion agrees with the
    // lenient one wherever it succeeds, and its bytes come back unchanged.
    size_t points = 0;
    if (WellFormed(bytes, &points)) {
        const std::string lenient = Utf8ToSjisLenient(bytes);
        size_t back = 0;
        FUZZ_CHECK(WellFormed(SjisToUtf8Lenient(lenient), &back) && back == points,
                   "a character was lost or split on the way to Shift-JIS");
        try {
            const std::string strict = Utf8ToSjis(bytes);
            FUZZ_CHECK(strict == lenient, "the strict and lenient conversions differ");
            FUZZ_CHECK(Utf8ToSjis(SjisToUtf8Lenient(strict)) == strict, "Shift-JIS bytes do not come back");
        } catch (const EncodingError&) {
            FUZZ_CHECK(lenient.find('?') != std::string::npos, "refused a text that converts whole");
        }
    }

    // A cut keeps whole characters and takes as many as fit.
    for (size_t max = 0; max <= bytes.size() + 1 && max < 48; ++max) {
        const std::string_view cut = FitSjis(bytes, max);
        FUZZ_CHECK(bytes.compare(0, cut.size(), cut) == 0, "FitSjis gave no prefix");
        if (bytes.size() <= max) {
            FUZZ_CHECK(cut.size() == bytes.size(), "FitSjis cut a text that fits");
            continue;
        }
        FUZZ_CHECK(cut.size() <= max, "FitSjis gave too many bytes");
        size_t i = 0;
        while (i < cut.size()) i += Width(bytes[i]);
        FUZZ_CHECK(i == cut.size(), "FitSjis split a character");
        FUZZ_CHECK(cut.size() + Width(bytes[cut.size()]) > max, "FitSjis left out a character that fits");
    }
    return 0;
}
