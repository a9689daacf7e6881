// DrawGraph of 1,000,000 points on the main window's 457 × 457 graph.
#include "graph/MyGraph.h"
#include "toolkit/Fonts.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

using namespace trevalon;

namespace {

constexpr int kPoints = 1000000;

struct Data {
    std::vector<float> x, y;
};

// A smooth signal (short segments) or noise (segments across the plot).
Data MakeData(bool noisy)
{
    Data d{std::vector<float>(kPoints), std::vector<float>(kPoints)};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-8, 8);
    for (int i = 0; i < kPoints; ++i) {
        d.x[i] = noisy ? u(rng) : static_cast<float>(7 * std::sin(i / 5000.0));
        d.y[i] = noisy ? u(rng) : static_cast<float>(7 * std::cos(i / 3100.0));
    }
    return d;
}

void DrawGraph(benchmark::State& state)
{
    static const Data smooth = MakeData(false), noisy = MakeData(true);
    const Data& d = state.range(0) ? noisy : smooth;
    TMyGraph graph;
    graph.SetSize(457, 457);
    graph.WidthX = graph.HeightY = 400;
    graph.OriginY = 420;
    graph.SValueX = graph.SValueY = -8;
    graph.VValueX = graph.VValueY = 4;
    graph.Clear(kWhite);
    graph.DrawWaku();
    for (auto _ : state) {
        graph.DrawGraph(kPoints, d.x.data(), d.y.data());
        benchmark::DoNotOptimize(graph.Canvas().Image().constBits());
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
    state.SetLabel(state.range(0) ? "noise: segments across the plot" : "smooth signal");
}
BENCHMARK(DrawGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
