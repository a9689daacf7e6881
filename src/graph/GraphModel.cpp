/*
 * Chooses axis scales from data, maps values to pixels and draws the frame, curves and markers on
 * a canvas. The scale methods write start, step and sometimes the grid count into the model;
 * MapOfX and MapOfY copy the current state into an AxisMap, so scales must be set before drawing.
 * The frame divides width and height by the same integer pitch as the mapping, which keeps curves
 * on the grid. DrawGraph maps points in blocks and sends ordinary stretches out as polylines,
 * while lines with far-off ends are clipped first.
 */
#include "GraphModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace trevalon {

int TruncPixel(double v)
{
    // Casting NaN or an out-of-range double to int is undefined, so both are dealt with before the
    // cast, which then drops the fraction: 12.9 gives 12 and -12.9 gives -12.
    if (std::isnan(v)) return 0;
    // Far-off points stay far off without overflowing.
    constexpr double kLimit = 1 << 30;
    if (v > kLimit) return static_cast<int>(kLimit);
    if (v < -kLimit) return -static_cast<int>(kLimit);
    return static_cast<int>(v);
}

namespace {

// The round steps tried within each power of ten. They must stay in ascending order, because the
// searches take the first that fits as the smallest.
constexpr double kMantissas[] = {1, 2, 2.5, 5};
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Positions within this reach fit an int and go the quick way.
constexpr double kNear = 1 << 30;

// All four types have four lanes, which __builtin_convertvector requires; Long4 also matches
// Double4 in size, so a comparison result can mask the bits of a double.
typedef float Float4 __attribute__((vector_size(16)));
typedef double Double4 __attribute__((vector_size(32)));
typedef int Int4 __attribute__((vector_size(16)));
typedef long long Long4 __attribute__((vector_size(32)));

// The columns of n values on a linear axis, four at a time: the same
// operations in the same order as AxisMap::Exact, so the same pixels. A
// value that is not finite, or lands beyond kNear, gets 0 and is counted.
__attribute__((target_clones("avx2", "default"))) int NearLinear(const float* v, int n, double origin, double sign,
                                                                 double start, double step, double pitch, int* pixel)
{
    int k = 0;
    Long4 nearCount{0, 0, 0, 0};  // minus the near ones, lane by lane
    for (; k + 4 <= n; k += 4) {
        Float4 f;
        // Copying the bytes allows any alignment of v + k, which a direct vector load would not.
        std::memcpy(&f, v + k, sizeof f);
        const Double4 r = origin + sign * (((__builtin_convertvector(f, Double4) - start) / step) * pitch);
        // Each lane becomes -1 (all bits set) where both comparisons hold and 0 elsewhere. NaN
        // fails both, so it counts as not near.
        const Long4 in = (r < kNear) & (r > -kNear);
        // The mask turns a lane that is not near into 0.0 before the conversion, since such a
        // value may not fit an int.
        const Int4 t = __builtin_convertvector(reinterpret_cast<Double4>(reinterpret_cast<Long4>(r) & in), Int4);
        std::memcpy(pixel + k, &t, sizeof t);
        nearCount += in;
    }
    // The lanes sum to minus the number of near values, so adding k leaves the far ones: with k =
    // 8 and seven near, 8 - 7 = 1.
    int far = k + static_cast<int>(nearCount[0] + nearCount[1] + nearCount[2] + nearCount[3]);
    // The last one to three values repeat the vector formula term by term; a change to one has to
    // be made in the other and in Exact.
    for (; k < n; ++k) {
        const double r = origin + sign * (((static_cast<double>(v[k]) - start) / step) * pitch);
        const bool near = r < kNear && r > -kNear;
        pixel[k] = near ? static_cast<int>(r) : 0;
        far += !near;
    }
    return far;
}

// Rounds toward zero, so an odd width of 7 gives 3.
int Half(int v) { return v / 2; }

std::string Printf(const char* format, double value)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

// The properties of one axis, for the operations that treat both alike.
struct GraphModel::Axis {
    // These are references into the model, so an Axis passed by value still changes the model's
    // own fields. The order of the members has to match the braces in AxisX and AxisY.
    int& nGrid;
    bool& linear;
    float& start;
    float& step;
};

GraphModel::Axis GraphModel::AxisX() { return {NGridX, LinearX, SValueX, VValueX}; }
GraphModel::Axis GraphModel::AxisY() { return {NGridY, LinearY, SValueY, VValueY}; }

double GraphModel::AxisMap::Exact(float v) const
{
    // The order of the operations is part of the mapping: difference or
    // quotient, then the step, then the integer pitch, then the origin.
    double r;
    if (linear) {
        // With origin 50, pitch 40, start 0 and step 2.5, the value 5 lies two divisions along: 50
        // + 2 * 40 = 130 for a sign of +1.
        r = origin + sign * (((static_cast<double>(v) - start) / step) * pitch);
    } else {
        // Written as !(v > 0) so that NaN is refused along with zero and negative values, which
        // have no logarithm; a zero start would be a division by zero.
        if (!(v > 0) || start == 0) return kNaN;
        r = origin + sign * ((std::log10(static_cast<double>(v) / start) / logStep) * pitch);
    }
    // Values that are not finite end here too, whatever the axis.
    return std::isfinite(r) ? std::trunc(r) : kNaN;
}

bool GraphModel::AxisMap::Map(float v, int& pixel) const
{
    const double r = Exact(v);
    // On failure pixel keeps its old value, so the result must be checked before pixel is used.
    if (std::isnan(r)) return false;
    pixel = TruncPixel(r);
    return true;
}

// Returns how many values are not near. On a linear axis near is filled only when that count is
// above zero, so callers must look at the count before reading near.
int GraphModel::AxisMap::Near(const float* v, int n, int* pixel, bool* near) const
{
    if (linear) {
        // Which values are near is asked only when some are not.
        const int far = NearLinear(v, n, origin, sign, start, step, pitch, pixel);
        if (far > 0) {
            for (int k = 0; k < n; ++k) {
                const double r = origin + sign * (((static_cast<double>(v[k]) - start) / step) * pitch);
                near[k] = r < kNear && r > -kNear;
            }
        }
        return far;
    }
    int far = 0;
    for (int k = 0; k < n; ++k) {
        const double r = Exact(v[k]);
        // Exact returns NaN for a value it cannot place; the comparison is then false, so it is
        // counted as far and its pixel is 0.
        near[k] = std::fabs(r) < kNear;
        pixel[k] = near[k] ? static_cast<int>(r) : 0;
        far += !near[k];
    }
    return far;
}

GraphModel::AxisMap GraphModel::MapOfX() const
{
    // The grid count must not be zero here. logStep is left at 0 for a linear axis, whose formula
    // never reads it.
    return {OriginX, WidthX / NGridX, StartX(), StepX(), LinearX ? 0.0 : std::log10(static_cast<double>(VValueX)),
            LinearX, +1};
}

GraphModel::AxisMap GraphModel::MapOfY() const
{
    // The sign of -1 makes larger values go to smaller rows, upward from OriginY.
    return {OriginY, HeightY / NGridY, StartY(), StepY(), LinearY ? 0.0 : std::log10(static_cast<double>(VValueY)),
            LinearY, -1};
}

bool GraphModel::MapX(float x, int& px) const { return MapOfX().Map(x, px); }
bool GraphModel::MapY(float y, int& py) const { return MapOfY().Map(y, py); }

// --- Scale selection -------------------------------------------------------

namespace {

// Lets a maximum that sits exactly on the last line, or a hair above it, keep the smaller step:
// ten divisions of 1 hold up to about 10.01.
constexpr double kMargin = 0.001;

// The first c·q (q from 1e-10 up by factors of 10) whose divisions hold
// the maximum. The maximum is finite; without a division to hold it the
// search ends at an infinite step rather than never.
double LinearStep(int divisions, double maximum)
{
    // For ten divisions and a maximum of 23, steps 1 and 2 hold only 10.01 and 20.01, while 2.5
    // holds 25.01 and is returned. A maximum of 0 gets the very first step, 1e-10.
    for (double q = 1e-10; std::isfinite(q); q *= 10) {
        for (double c : kMantissas) {
            if (divisions * (c + kMargin) * q > maximum) return c * q;
        }
    }
    return HUGE_VAL;
}

double LogTop(double maximum)
{
    // Climbs to the first power of ten above the maximum, so 250 gives 1000; a maximum of 0 stays
    // at 1e-10.
    double q = 1e-10;
    while (maximum >= q && std::isfinite(q)) q *= 10;
    return q;
}

}  // namespace

void GraphModel::ScaleUnit(Axis axis, int n, const float* values)
{
    double maximum = 0;
    for (int i = 0; i < n; ++i) {
        // Starting from 0, this passes over negative and non-finite values, so empty or wholly
        // negative data yields the smallest scale.
        if (values[i] > maximum && std::isfinite(values[i])) maximum = values[i];
    }
    if (axis.linear) {
        axis.start = 0;
        axis.step = static_cast<float>(LinearStep(axis.nGrid, maximum));
    } else {
        // The top line is fixed first and the start lies one decade lower per division: a top of
        // 1000 with 4 divisions starts at 0.1.
        axis.start = static_cast<float>(LogTop(maximum) / std::pow(10.0, axis.nGrid));
        axis.step = 10;
    }
}

void GraphModel::ScaleUnit1(Axis axis, int n, const float* values, const ScaleError& error)
{
    double maximum = 0;
    bool negative = false;
    for (int i = 0; i < n; ++i) {
        if (!std::isfinite(values[i])) continue;
        double v = values[i];
        if (v < 0) {
            // Magnitudes are compared from here on, because a scale with negative data has to
            // reach equally far both ways.
            negative = true;
            v = -v;
        }
        if (v > maximum) maximum = v;
    }
    if (axis.linear) {
        // Rounding up to an even count puts zero on the middle line. Five divisions with a largest
        // magnitude of 7 give m = 3, a step of 2.5, six divisions and a start of -7.5.
        const int m = negative ? (axis.nGrid + 1) / 2 : axis.nGrid;
        const double step = LinearStep(m, maximum);
        if (negative) axis.nGrid = 2 * m;
        axis.step = static_cast<float>(step);
        // Uses the step already rounded to float, the one the mapping will read, rather than the
        // double it came from.
        axis.start = negative ? -m * axis.step : 0;
        return;
    }
    // The report does not stop the scaling: a logarithmic scale is still set from the largest
    // magnitude.
    if (negative && error) error("負のデータを対数目盛りでは表せません", "目盛り設定エラー");
    axis.start = static_cast<float>(LogTop(maximum) / std::pow(10.0, axis.nGrid));
    axis.step = 10;
}

void GraphModel::XScaleUnit(int n, const float* values) { ScaleUnit(AxisX(), n, values); }
void GraphModel::YScaleUnit(int n, const float* values) { ScaleUnit(AxisY(), n, values); }
void GraphModel::XScaleUnit1(int n, const float* values, const ScaleError& error)
{
    ScaleUnit1(AxisX(), n, values, error);
}
void GraphModel::YScaleUnit1(int n, const float* values, const ScaleError& error)
{
    ScaleUnit1(AxisY(), n, values, error);
}

// --- Label texts -----------------------------------------------------------

std::string GraphModel::_round_number(float value)
{
    if (value == 0) return "0";
    const float a = std::fabs(value);
    const double ad = a;
    if (ad < 1e-8) return "0";
    const bool minus = !(value > 0);
    // Magnitudes below 1e-5 or above 100000 go to exponent form, as four decimals would lose the
    // former and make the latter long.
    if (ad < 1e-5 || a > 100000.0f) return (minus ? "-" : "") + Printf("%.1e", ad);
    std::string t = Printf("%.4f", ad);
    if (t.back() == '9') t = Printf("%.4f", ad + 0.0001);
    while (!t.empty() && t.back() == '0') t.pop_back();
    // The decimal point stops the loop above, so the zeros of a whole number survive: 100.0000
    // becomes 100. and then 100.
    if (!t.empty() && t.back() == '.') t.pop_back();
    return (minus ? "-" : "") + t;
}

bool GraphModel::zero_string(std::string_view text)
{
    // Accepts a text made only of minus signs, points and zeros, such as -0.00, which the callers
    // then show as a plain 0. An empty text also passes.
    for (char c : text) {
        if (c != '-' && c != '.' && c != '0') return false;
    }
    return true;
}

int GraphModel::sub_scale(float step, std::string& format)
{
    if (!(step > 0) || !std::isfinite(step)) return 0;
    // The largest steps would overflow; their leading digit is that of the limit.
    float s = static_cast<float>(std::min(step * 1.000001, static_cast<double>(std::numeric_limits<float>::max())));
    // s is about to be scaled to its leading digit, but the test on decimals further down needs
    // the original size.
    const float s0 = s;
    int d = 0;
    if (s >= 1) {
        while (s > 1) s = static_cast<float>(s * 0.1);
        // The tiny increase above makes a step of exactly 1 enter the loop and come back as just
        // over 1; without it s would be 10 here, beyond the table.
        s = static_cast<float>(s * 10);
    } else {
        while (s < 1) {
            s = static_cast<float>(s * 10);
            ++d;
        }
    }
    int m = static_cast<int>(s);
    const float frac = s - static_cast<float>(m);
    if (s > 1.4 && s < 1.6) m = 3;
    if (s > 2.4 && s < 2.6) m = 5;
    // A half in the leading value needs one more decimal: 0.25 scales to 2.5 with d = 1, and d = 2
    // prints it in full. From 10 up, as with 25, the half is already a whole number.
    if (s0 < 10 && frac > 0.4 && frac < 0.6) ++d;
    static constexpr int kCounts[] = {5, 5, 4, 3, 4, 5, 6, 7, 4, 3};
    const int count = m >= 1 && m <= 9 ? kCounts[m] : 5;
    char buf[16];
    // The doubled percent sign leaves one in the result, so d = 2 builds the format %.2f.
    std::snprintf(buf, sizeof buf, "%%.%df", d);
    format = buf;
    return count;
}

// --- Frame -----------------------------------------------------------------

std::string GraphModel::Label(bool linear, float start, float step, int r, const std::string* format) const
{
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
    // With the view on, the linear flag, start and step passed in are ignored and the labels are
    // evenly spaced from the view's own start.
    return Label(true, static_cast<float>(view.start), static_cast<float>(view.step), r, format);
}

void GraphModel::Clear(ICanvas& canvas, TColor colour) const
{
    canvas.SetBrushColor(colour);
    canvas.FillRect(0, 0, Width, Height);
}

void GraphModel::DrawWaku(ICanvas& canvas, const ScaleError& error) const
{
    // Without formats the labels come from _round_number, and the minor divisions are whatever
    // SubX and SubY hold at the time.
    DrawFrame(canvas, error, nullptr, nullptr);
}

void GraphModel::DrawWakuN(ICanvas& canvas, const ScaleError& error)
{
    std::string formatX, formatY;
    // Stored in the model, which is why this method is not const; a later DrawWaku uses the same
    // counts.
    SubX = sub_scale(VValueX, formatX);
    SubY = sub_scale(VValueY, formatY);
    DrawFrame(canvas, error, &formatX, &formatY);
}

void GraphModel::DrawFrame(ICanvas& canvas, const ScaleError& error, const std::string* formatX,
                           const std::string* formatY) const
{
    canvas.SetBrushColor(kWhite);
    if (!OverWrite) canvas.FillRect(0, 0, Width, Height);
    // A zero start is only reported; the frame is drawn all the same.
    if (!LinearX && SValueX == 0 && error) error("X Logarithmic Scale can not be determind.", "X Scale Error");
    if (!LinearY && SValueY == 0 && error) error("Y Logarithmic Scale can not be determind.", "Y Scale Error");
    const int gx = WidthX / NGridX;
    const int gy = HeightY / NGridY;
    // Top and right follow from the whole-pixel pitch, not from HeightY and WidthX: a width of 403
    // in 10 divisions has a pitch of 40 and ends at 400, on the last grid line.
    const int top = OriginY - NGridY * gy;
    const int right = OriginX + NGridX * gx;

    if (ViewX.zoomed) {
        ZoomedGrid(canvas, true, top, right);
    } else {
        // Runs up to and including NGridX, since n divisions have n + 1 lines; the first and last
        // are drawn thicker as the border.
        for (int r = 0; r <= NGridX; ++r) {
            const int x = OriginX + r * gx;
            canvas.SetPenColor(kBlack);
            canvas.SetPenStyle(PenStyle::Solid);
            if (r == 0 || r == NGridX) canvas.SetPenWidth(2);
            canvas.MoveTo(x, OriginY);
            canvas.LineTo(x, top);
            canvas.SetPenWidth(1);
            const std::string label = FrameLabel(ViewX, LinearX, SValueX, VValueX, r, formatX);
            canvas.TextOut(x - Half(canvas.TextWidth(label)), OriginY + 5, label);
            canvas.SetPenStyle(PenStyle::Dot);
            // No division follows the last line, so it gets no minor lines.
            if (r == NGridX) continue;
            // Draws a dotted line over the full height with SubAxis, otherwise a solid tick of 7
            // pixels; the dotted style has to be set before the call.
            auto minor = [&](int c) {
                canvas.MoveTo(c, OriginY);
                if (SubAxis) {
                    canvas.LineTo(c, top);
                } else {
                    canvas.SetPenStyle(PenStyle::Solid);
                    canvas.LineTo(c, OriginY - 7);
                }
            };
            if (LinearX) {
                // Multiplying before dividing spreads the remainder: gx = 50 in 4 parts gives 12,
                // 25 and 37 instead of 12, 24 and 36. A count of 0 or 1 never enters the loop, so
                // there is no division by zero.
                for (int p = 1; p < SubX; ++p) minor(x + (p * gx) / SubX);
            } else {
                // Marks 2, 4, 6 and 8 times the value of the line, which presumes a step of ten: a
                // pitch of 100 puts them 30, 60, 77 and 90 pixels on.
                for (int k = 1; k <= 4; ++k) minor(TruncPixel(x + std::log10(2.0 * k) * gx));
            }
        }
    }

    if (ViewY.zoomed) {
        ZoomedGrid(canvas, false, top, right);
    } else {
        for (int r = 0; r <= NGridY; ++r) {
            const int y = OriginY - r * gy;
            // Only the style is set here; the black pen carries over from the X axis part, so that
            // has to run first.
            canvas.SetPenStyle(PenStyle::Solid);
            if (r == 0 || r == NGridY) canvas.SetPenWidth(2);
            canvas.MoveTo(OriginX, y);
            canvas.LineTo(right, y);
            canvas.SetPenWidth(1);
            const std::string label = FrameLabel(ViewY, LinearY, SValueY, VValueY, r, formatY);
            const int h = canvas.TextHeight(label);
            if (LeftScale) {
                canvas.TextOut(OriginX - 10 - canvas.TextWidth(label), y - Half(h), label);
            } else {
                canvas.TextOut(OriginX + WidthX + 5, y - Half(h), label);
            }
            canvas.SetPenStyle(PenStyle::Dot);
            if (r == NGridY) continue;
            auto minor = [&](int w) {
                canvas.MoveTo(OriginX, w);
                if (SubAxis) {
                    canvas.LineTo(right, w);
                } else {
                    canvas.SetPenStyle(PenStyle::Solid);
                    canvas.LineTo(OriginX + 7, w);
                }
            };
            if (LinearY) {
                for (int p = 1; p < SubY; ++p) minor(y - (p * gy) / SubY);
            } else {
                for (int k = 1; k <= 4; ++k) minor(TruncPixel(y - std::log10(2.0 * k) * gy));
            }
        }
    }

    // The height of one letter serves as the unit for the title distances, which therefore grow
    // with the font.
    const int a = canvas.TextHeight("A");
    canvas.TextOut(OriginX + Half(WidthX) - Half(canvas.TextWidth(TitleX)), TruncPixel(OriginY + 1.4 * a), TitleX);
    const int titleRow = TruncPixel(OriginY - HeightY - 1.3 * a);
    if (LeftScale) {
        canvas.TextOut(OriginX + 10, titleRow, TitleY);
    } else {
        canvas.TextOut(OriginX + WidthX - canvas.TextWidth(TitleY) - 5, titleRow, TitleY);
    }
    canvas.SetPenStyle(PenStyle::Solid);
}

void GraphModel::ZoomedGrid(ICanvas& canvas, bool horizontal, int top, int right) const
{
    const ViewAxis& view = horizontal ? ViewX : ViewY;
    const int divisions = std::max(horizontal ? NGridX : NGridY, 1);
    const int pitch = horizontal ? WidthX / divisions : HeightY / divisions;
    const double span = divisions * view.step;
    // Lines at round values of the view, at most five divisions of it.
    double major = HUGE_VAL;
    for (double q = 1e-12; std::isfinite(q) && !std::isfinite(major); q *= 10) {
        for (double c : kMantissas) {
            // A span of 7 gives 7 divisions at step 1 and 3.5 at step 2, so 2 is chosen. The break
            // leaves the inner loop only; the outer one ends because major is now finite.
            if (span / (c * q) <= 5) {
                major = c * q;
                break;
            }
        }
    }
    std::string format;
    // At least 1, because it divides major below and is the divisor of fmod.
    const int subs = std::max(sub_scale(static_cast<float>(major), format), 1);
    // sub_scale leaves the format empty when it refuses the step, as it does for an infinite one.
    if (format.empty()) format = "%g";
    const double minor = major / subs;
    // Keeps the order of operations of the linear branch of Exact, so that lines and data round to
    // pixels alike.
    auto pixel = [&](double v) {
        const double offset = ((v - view.start) / view.step) * pitch;
        return TruncPixel(horizontal ? OriginX + offset : OriginY - offset);
    };
    auto line = [&](int p, bool full) {
        if (horizontal) {
            canvas.MoveTo(p, OriginY);
            canvas.LineTo(p, full ? top : OriginY - 7);
        } else {
            canvas.MoveTo(OriginX, p);
            canvas.LineTo(full ? right : OriginX + 7, p);
        }
    };
    canvas.SetPenColor(kBlack);
    canvas.SetPenStyle(PenStyle::Solid);
    canvas.SetPenWidth(2);
    // The two borders are drawn separately, since the edges of a zoomed view need not fall on
    // round values.
    line(horizontal ? OriginX : OriginY, true);
    line(horizontal ? right : top, true);
    canvas.SetPenWidth(1);
    // Lines are numbered in units of minor: a start of 0.3, a span of 7 and a minor step of 0.5
    // give numbers 1 to 14, that is 0.5 to 7.
    const double first = std::ceil(view.start / minor);
    const double last = std::floor((view.start + span) / minor);
    for (double m = first; m <= last && m - first < 1000; ++m) {
        // Computed afresh from the line number, so rounding errors do not add up along the axis.
        const double v = m * minor;
        const int p = pixel(v);
        // Every subs-th number counted from zero is a major line. This holds below zero too, as
        // fmod then gives -0, which equals 0.
        const bool isMajor = std::fmod(m, subs) == 0;
        if (!isMajor) {
            canvas.SetPenStyle(SubAxis ? PenStyle::Dot : PenStyle::Solid);
            line(p, SubAxis);
            continue;
        }
        canvas.SetPenStyle(PenStyle::Solid);
        line(p, true);
        std::string label = Printf(format.c_str(), v);
        if (zero_string(label)) label = "0";
        if (horizontal) {
            canvas.TextOut(p - Half(canvas.TextWidth(label)), OriginY + 5, label);
        } else if (LeftScale) {
            // A long label keeps its start in the picture.
            canvas.TextOut(std::max(0, OriginX - 10 - canvas.TextWidth(label)), p - Half(canvas.TextHeight(label)),
                           label);
        } else {
            canvas.TextOut(OriginX + WidthX + 5, p - Half(canvas.TextHeight(label)), label);
        }
    }
    canvas.SetPenStyle(PenStyle::Solid);
}

// --- Series ----------------------------------------------------------------

namespace {

constexpr double kReach = kFarLimit;  // exact: a power of two

// Comparisons with NaN are false, so a NaN coordinate is never within reach.
bool WithinReach(double x, double y) { return std::fabs(x) <= kReach && std::fabs(y) <= kReach; }

// A line with an end beyond the canvas's reach: only its part within the
// reach is drawn, found in extended precision so that it keeps its
// direction. The pen ends at (x1, y1), or as near to it as the canvas holds.
void FarLine(ICanvas& canvas, double x0, double y0, double x1, double y1)
{
    constexpr long double reach = kReach;
    const long double p[2] = {x0, y0};
    const long double d[2] = {static_cast<long double>(x1) - x0, static_cast<long double>(y1) - y0};
    // The line is p + t * d with t from 0 to 1; each axis narrows that range to the part inside
    // the reach, and t0 > t1 means nothing is left.
    long double t0 = 0, t1 = 1;
    for (int axis = 0; axis < 2; ++axis) {
        if (d[axis] == 0) {
            if (std::fabs(p[axis]) > reach) t0 = 2;  // parallel to the reach, outside it
            continue;
        }
        long double ta = (-reach - p[axis]) / d[axis], tb = (reach - p[axis]) / d[axis];
        // A line running toward smaller coordinates meets the upper bound first, so the two
        // crossings are put in order.
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    // Rounding can place a computed crossing slightly outside the reach, hence the clamp before
    // the cast.
    auto hold = [&](long double v) { return static_cast<Coord>(std::clamp(v, -reach, reach)); };
    // Nothing is visible, but the pen still moves so that the next line starts from the right
    // side.
    if (t0 > t1) {
        canvas.MoveTo(hold(x1), hold(y1));
        return;
    }
    // Ends within the reach are taken as they are, not recomputed.
    canvas.MoveTo(hold(t0 == 0 ? p[0] : p[0] + t0 * d[0]), hold(t0 == 0 ? p[1] : p[1] + t0 * d[1]));
    canvas.LineTo(hold(t1 == 1 ? x1 : p[0] + t1 * d[0]), hold(t1 == 1 ? y1 : p[1] + t1 * d[1]));
}

}  // namespace

bool GraphModel::MapRowsNear(int n, const float* y, int* rows) const
{
    const AxisMap my = MapOfY();
    constexpr int kBlock = 1024;
    bool near[kBlock];
    for (int from = 0; from < n; from += kBlock) {
        // Stops at the first block with a far value and leaves the later rows unwritten, so rows
        // may be used only when the result is true.
        if (my.Near(y + from, std::min(kBlock, n - from), rows + from, near) > 0) return false;
    }
    return true;
}

// rows may be null; otherwise it must hold n rows for the same y and mapping, all near, as
// MapRowsNear delivers them on success.
void GraphModel::DrawGraph(ICanvas& canvas, int n, const float* x, const float* y, const int* rows) const
{
    const AxisMap mx = MapOfX(), my = MapOfY();
    constexpr int kBlock = 1024;
    int px[kBlock], ownRows[kBlock];
    bool nearX[kBlock], nearY[kBlock];
    // Cannot overflow: each block adds at most one entry per point and empties the batch at its
    // end.
    Point batch[kBlock];
    int count = 0;
    bool started = false;
    double lastX = 0, lastY = 0;  // the last point placed, truncated but not held
    for (int from = 0; from < n; from += kBlock) {
        const int m = std::min(kBlock, n - from);
        const int farX = mx.Near(x + from, m, px, nearX);
        // Rows mapped beforehand are all near.
        const int* py = rows ? rows + from : ownRows;
        const int farY = rows ? 0 : my.Near(y + from, m, ownRows, nearY);
        // The previous point must be within reach as well, because the first line of this block
        // starts there.
        if (farX + farY == 0 && (!started || WithinReach(lastX, lastY))) {
            // The common case: every point of the block placed, none far.
            int first = 0;
            if (!started) {
                canvas.MoveTo(px[0], py[0]);
                started = true;
                first = 1;
            }
            canvas.PolylineTo(px + first, py + first, m - first);
            lastX = px[m - 1];
            lastY = py[m - 1];
            continue;
        }
        for (int k = 0; k < m; ++k) {
            double fx = px[k], fy = py[k];
            // The counts are tested first because nearX and nearY may be unfilled when nothing is
            // far, and nearY always is when rows were given.
            if (!((farX == 0 || nearX[k]) && (farY == 0 || nearY[k]))) {
                // Not placed at all (left out and bridged), or far off.
                fx = mx.Exact(x[from + k]);
                fy = my.Exact(y[from + k]);
                // Skipping before lastX and lastY are updated makes the next line start from the
                // last point that could be placed.
                if (std::isnan(fx) || std::isnan(fy)) continue;
            }
            const bool reach = WithinReach(fx, fy);
            if (!started) {
                started = true;
                // A far first point only parks the pen; its line is found
                // with the next point.
                canvas.MoveTo(static_cast<Coord>(std::clamp(fx, -kReach, kReach)),
                              static_cast<Coord>(std::clamp(fy, -kReach, kReach)));
            } else if (reach && WithinReach(lastX, lastY)) {
                batch[count++] = {static_cast<Coord>(fx), static_cast<Coord>(fy)};
            } else {
                // The waiting points have to be drawn before FarLine moves the pen, or the curve
                // would lose its order.
                canvas.PolylineTo(batch, count);
                count = 0;
                FarLine(canvas, lastX, lastY, fx, fy);
            }
            // Kept unclamped, so that a line leaving a far point still has its true direction.
            lastX = fx;
            lastY = fy;
        }
        // Emptied before the next block, whose quick path draws straight from the pen position.
        canvas.PolylineTo(batch, count);
        count = 0;
    }
}

bool GraphModel::MarkerPoint(float x, float y, int& px, int& py, bool& stop) const
{
    if (!MapX(x, px)) return false;
    if (px > OriginX + WidthX) {
        // Tells the caller to end the series, which fits x values in ascending order; later points
        // are not looked at even if they lie further left. An x that cannot be mapped only skips
        // its own point.
        stop = true;
        return false;
    }
    return MapY(y, py);
}

void GraphModel::Marker(ICanvas& canvas, int px, int py, int type, int s)
{
    // Half the size, rounded up: s = 5 gives 3. The square and diamond use it throughout, the
    // triangle for its base below the centre.
    const int h = (s + 1) / 2;
    // Traces the corners with the pen and returns to the first, so the list must not be empty.
    auto outline = [&](std::initializer_list<Point> points) {
        const Point* p = points.begin();
        canvas.MoveTo(p->x, p->y);
        for (++p; p != points.end(); ++p) canvas.LineTo(p->x, p->y);
        canvas.LineTo(points.begin()->x, points.begin()->y);
    };
    switch (type) {
    case 0:
        canvas.Ellipse(px - s, py - s, px + s, py + s);
        break;
    case 1:
        canvas.Polygon({{px, py - s}, {px - s, py + h}, {px + s, py + h}});
        outline({{px, py - s}, {px - s, py + h}, {px + s, py + h}});
        break;
    case 2:
        canvas.FillRect(px - h, py - h, px + h, py + h);
        outline({{px - h, py - h}, {px - h, py + h}, {px + h, py + h}, {px + h, py - h}});
        break;
    case 3:
        canvas.Polygon({{px, py - h}, {px - h, py}, {px, py + h}, {px + h, py}});
        outline({{px, py - h}, {px - h, py}, {px, py + h}, {px + h, py}});
        break;
    case 4:
        canvas.MoveTo(px - s, py - s);
        canvas.LineTo(px + s, py + s);
        canvas.MoveTo(px + s, py - s);
        canvas.LineTo(px - s, py + s);
        break;
    case 5:
        canvas.MoveTo(px, py - s);
        canvas.LineTo(px, py + s);
        canvas.MoveTo(px + s, py);
        canvas.LineTo(px - s, py);
        break;
    // An unknown type draws nothing.
    default:
        break;
    }
}

void GraphModel::PlotGraph(ICanvas& canvas, int n, const float* x, const float* y, int type, int size) const
{
    for (int i = 0; i < n; ++i) {
        int px = 0, py = 0;
        bool stop = false;
        if (!MarkerPoint(x[i], y[i], px, py, stop)) {
            if (stop) return;
            continue;
        }
        Marker(canvas, px, py, type, size);
    }
}

void GraphModel::SkipGraph(ICanvas& canvas, int n, const float* x, const float* y, int type, int size,
                           int skip) const
{
    // A skip of 0 draws nothing and also keeps the modulo below from dividing by zero; 1 or a
    // negative value draws every point, and 3 draws points 0, 3, 6 and so on.
    if (skip == 0) return;
    for (int i = 0; i < n; ++i) {
        if (skip > 1 && i % skip != 0) continue;
        int px = 0, py = 0;
        bool stop = false;
        if (!MarkerPoint(x[i], y[i], px, py, stop)) {
            if (stop) return;
            continue;
        }
        // Markers are drawn with a solid pen, and the caller's style is put back after each one.
        const PenStyle kept = canvas.GetPenStyle();
        canvas.SetPenStyle(PenStyle::Solid);
        Marker(canvas, px, py, type, size);
        canvas.SetPenStyle(kept);
    }
}

}  // namespace trevalon
