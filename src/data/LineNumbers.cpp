#include "LineNumbers.h"

#include "Numbers.h"
#include "PlainDecimal.h"
#include "RowStore.h"

#include <cstring>

namespace trevalon {

namespace {

const char* FieldEnd(const char* p, const char* end)
{
    const void* comma = std::memchr(p, ',', static_cast<size_t>(end - p));
    return comma ? static_cast<const char*>(comma) : end;
}

// Converts the field starting at p and leaves p at its end (its comma or
// the end of the line).
FieldKind ReadField(const char*& p, const char* end, float& value)
{
    value = 0;
    if (p == end || *p == ',') return FieldKind::Empty;
    const char* q = p;
    double number = 0;
    if (detail::ScanPlainDecimal(q, end, number) && (q == end || *q == ',')) {
        p = q;
        value = static_cast<float>(number);
        return FieldKind::Number;
    }
    const char* fieldEnd = FieldEnd(p, end);
    const bool ok = TryStrictNumberGeneral({p, static_cast<size_t>(fieldEnd - p)}, number);
    p = fieldEnd;
    if (!ok) return FieldKind::Bad;
    value = static_cast<float>(number);
    return FieldKind::Number;
}

}  // namespace

bool ReadLineNumbers(std::string_view line, std::span<const int> fields, float* values, FieldKind* kinds)
{
    const char* p = line.data();
    const char* end = p + line.size();
    int at = 0;  // the field that starts at p; -1 once the line has no more
    bool all = true;
    for (size_t j = 0; j < fields.size(); ++j) {
        const int field = fields[j];
        if (at >= 0 && field > at) {
            const int skip = field - at;
            const size_t left = static_cast<size_t>(end - p);
            const char* comma = left == 0 ? nullptr
                                : skip == 1 ? static_cast<const char*>(std::memchr(p, ',', left))
                                            : FindComma(p, left, skip);
            if (comma) {
                p = comma + 1;
                at = field;
            } else {
                at = -1;
            }
        }
        if (at < 0) {
            values[j] = 0;
            kinds[j] = FieldKind::Empty;
            all = false;
            continue;
        }
        kinds[j] = ReadField(p, end, values[j]);
        all = all && kinds[j] == FieldKind::Number;
        if (p < end) {
            ++p;  // over the comma
            ++at;
        } else {
            at = -1;
        }
    }
    return all;
}

}  // namespace trevalon
