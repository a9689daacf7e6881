// The texts of the scale labels.
#include "GraphModel.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace trevalon {

std::string GraphModel::Printf(const char* format, double value)
{
    char buf[512];
    // snprintf cuts a text longer than the buffer at 511 characters and still ends it with a zero
    // byte, so the return reads a complete string.
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// --- Label texts -----------------------------------------------------------

std::string GraphModel::_round_number(float value)
{
    if (value == 0) return "0";
    const float a = std::fabs(value);
    const double ad = a;
    if (ad < 1e-8) return "0";
    const bool minus = !(value > 0);
    if (ad < 1e-5 || a > 100000.0f) return (minus ? "-" : "") + Printf("%.1e", ad);
    std::string t = Printf("%.4f", ad);
    // A last digit of 9 is nudged up by one in the fourth decimal: 0.2999 becomes 0.3000, which
    // the trimming below shortens to 0.3.
    if (t.back() == '9') t = Printf("%.4f", ad + 0.0001);
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
    return (minus ? "-" : "") + t;
}

bool GraphModel::zero_string(std::string_view text)
{
    for (char c : text) {
        if (c != '-' && c != '.' && c != '0') return false;
    }
    return true;
}

int GraphModel::sub_scale(float step, std::string& format)
{
    // A step that is zero, negative, infinite or NaN returns 0 and leaves format as the caller
    // passed it, so callers have to cope with both.
    if (!(step > 0) || !std::isfinite(step)) return 0;
    // The largest steps would overflow; their leading digit is that of the limit.
    float s = static_cast<float>(std::min(step * 1.000001, static_cast<double>(std::numeric_limits<float>::max())));
    const float s0 = s;
    int d = 0;
    if (s >= 1) {
        while (s > 1) s = static_cast<float>(s * 0.1);
        s = static_cast<float>(s * 10);
    } else {
        while (s < 1) {
            s = static_cast<float>(s * 10);
            ++d;
        }
    }
    int m = static_cast<int>(s);
    const float frac = s - static_cast<float>(m);
    // Leading values near 1.5 and 2.5 are steered to other entries of kCounts: 1.5 takes entry 3
    // and gives 3 parts, 2.5 takes entry 5 and gives 5, so either way a part is 0.5 in that unit.
    if (s > 1.4 && s < 1.6) m = 3;
    if (s > 2.4 && s < 2.6) m = 5;
    if (s0 < 10 && frac > 0.4 && frac < 0.6) ++d;
    static constexpr int kCounts[] = {5, 5, 4, 3, 4, 5, 6, 7, 4, 3};
    const int count = m >= 1 && m <= 9 ? kCounts[m] : 5;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%%.%df", d);
    format = buf;
    return count;
}
std::string GraphModel::Label(bool linear, float start, float step, int r, const std::string* format) const
{
    // The sum runs in double and is rounded to float once; on a logarithmic axis each line
    // multiplies by step, so start 0.01 and step 10 give 10 at r = 3.
    const float value = linear ? static_cast<float>(start + static_cast<double>(r) * step)
                               : static_cast<float>(start * std::pow(static_cast<double>(step), r));
    if (!format) return _round_number(value);
    std::string text = Printf(format->c_str(), static_cast<double>(value));
    return zero_string(text) ? "0" : text;
}

std::string GraphModel::FrameLabel(const ViewAxis& view, bool linear, float start, float step, int r,
                                   const std::string* format) const
{
    // An unzoomed view is an automatic scale, held in single precision.
    if (!view.on) return Label(linear, start, step, r, format);
    return Label(true, static_cast<float>(view.start), static_cast<float>(view.step), r, format);
}
}  // namespace trevalon
