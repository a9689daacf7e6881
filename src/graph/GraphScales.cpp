// The automatic scale selection.
#include "GraphModel.h"

#include "graph/NiceSteps.h"

#include <cmath>

namespace trevalon {

// The properties of one axis, for the operations that treat both alike.
struct GraphModel::Axis {
    int& nGrid;
    bool& linear;
    float& start;
    float& step;
};

GraphModel::Axis GraphModel::AxisX() { return {NGridX, LinearX, SValueX, VValueX}; }
GraphModel::Axis GraphModel::AxisY() { return {NGridY, LinearY, SValueY, VValueY}; }

namespace {

constexpr double kMargin = 0.001;

// The first c·q (q from 1e-10 up by factors of 10) whose divisions hold
// the maximum. The maximum is finite; without a division to hold it the
// search ends at an infinite step rather than never.
double LinearStep(int divisions, double maximum)
{
    return FirstNiceStep(1e-10, [&](double c, double q) { return divisions * (c + kMargin) * q > maximum; });
}

double LogTop(double maximum)
{
    double q = 1e-10;
    while (maximum >= q && std::isfinite(q)) q *= 10;
    return q;
}

}  // namespace

void GraphModel::ScaleUnit(Axis axis, int n, const float* values)
{
    double maximum = 0;
    for (int i = 0; i < n; ++i) {
        if (values[i] > maximum && std::isfinite(values[i])) maximum = values[i];
    }
    if (axis.linear) {
        axis.start = 0;
        axis.step = static_cast<float>(LinearStep(axis.nGrid, maximum));
    } else {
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
            negative = true;
            v = -v;
        }
        if (v > maximum) maximum = v;
    }
    if (axis.linear) {
        const int m = negative ? (axis.nGrid + 1) / 2 : axis.nGrid;
        const double step = LinearStep(m, maximum);
        if (negative) axis.nGrid = 2 * m;
        axis.step = static_cast<float>(step);
        axis.start = negative ? -m * axis.step : 0;
        return;
    }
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
}  // namespace trevalon
