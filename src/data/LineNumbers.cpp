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

// Walks the line from p, the start of field at (-1: the line has no more
// fields), to each chosen field in turn.
bool ReadFields(const char* p, const char* end, int at, std::span<const int> fields, float* values, FieldKind* kinds)
{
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

}  // namespace

bool ReadLineNumbers(std::string_view line, std::span<const int> fields, float* values, FieldKind* kinds)
{
    const char* p = line.data();
    const char* end = p + line.size();
    const size_t n = fields.size();
    if (n == 0 || line.empty() || fields[n - 1] - fields[0] + 1 != static_cast<int>(n))
        return ReadFields(p, end, 0, fields, values, kinds);
    // A run of fields (a range of channels): each starts after the comma of
    // the one before, and up to the line's last comma a comma ends every
    // field, so a plain decimal there is read without looking for the end.
    const char* lastComma = static_cast<const char*>(memrchr(p, ',', line.size()));
    if (fields[0] > 0) {
        const char* comma = FindComma(p, line.size(), fields[0]);
        if (!comma) return ReadFields(p, end, 0, fields, values, kinds);
        p = comma + 1;
    }
    bool all = true;
    size_t j = 0;
    for (; j < n && p < lastComma; ++j, ++p) {
        const char* q = p;
        double number = 0;
        if (detail::ScanPlainDecimal<false>(q, nullptr, number) && *q == ',') {
            p = q;
            values[j] = static_cast<float>(number);
            kinds[j] = FieldKind::Number;
        } else {
            kinds[j] = ReadField(p, end, values[j]);
            all = all && kinds[j] == FieldKind::Number;
        }
    }
    if (j == n) return all;
    return ReadFields(p, end, fields[j], fields.subspan(j), values + j, kinds + j) && all;
}

}  // namespace trevalon
