// Renders the chart control's frame and series of every kind to PNG files,
// so a person can look at them: graph_demo OUTDIR
#include "graph/MyGraph.h"
#include "graph/TkBtn.h"
#include "toolkit/Fonts.h"
#include "toolkit/RasterCanvas.h"

#include <QApplication>
#include <QDir>
#include <cmath>
#include <vector>

using namespace trevalon;

namespace {

// The name is given without its extension; Save adds ".png" after joining it to the folder.
void Save(TMyGraph& g, const QString& dir, const char* name) { g.Save_PNG(dir + "/" + name + ".png"); }

}  // namespace

int main(int argc, char* argv[])
{
    // The variable has to be in place before QApplication is constructed, because that is when Qt
    // picks its platform plugin. Offscreen lets the program run without a display; a value the
    // caller has already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    const QString dir = argc > 1 ? argv[1] : "shots";
    QDir().mkpath(dir);

    {  // the main window's graph: symmetric scales and three channels
        TMyGraph g{GraphSupport()};
        g.SetSize(457, 457);
        g.WidthX = g.HeightY = 400;
        g.OriginY = 420;
        std::vector<float> x(1000), y(1000), mag(1000);
        for (int i = 0; i < 1000; ++i) {
            y[i] = static_cast<float>(30 * std::sin(i / 80.0));
            mag[i] = std::fabs(y[i]);
        }
        g.YScaleUnit(1000, mag.data());
        // A peak near 30 gives a step of 10 for an axis starting at 0. Doubling it to 20 and
        // starting at -40 makes the four pitches span -40 to 40, so the negative half of the sine
        // fits too.
        g.VValueY *= 2;
        g.SValueY = -2 * g.VValueY;
        g.TitleY = "温度1 [℃]";
        g.TitleX = "";
        g.Clear(kWhite);
        g.DrawWaku();
        const TColor colours[] = {RGBColor(255, 0, 0), RGBColor(0, 0, 255), RGBColor(0, 128, 0)};
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < 1000; ++i) {
                x[i] = static_cast<float>((c + 1) * 2 * std::cos(i / (60.0 + 20 * c)));
                mag[i] = std::fabs(x[i]);
            }
            // Each channel is scaled from its own magnitudes just before it is drawn. Amplitude 2
            // gives a step of 0.5, doubled to 1, hence -2 to 2; amplitude 6 gives 2, doubled to 4,
            // hence -8 to 8.
            g.XScaleUnit(1000, mag.data());
            g.VValueX *= 2;
            g.SValueX = -2 * g.VValueX;
            g.Canvas().SetPenColor(colours[c]);
            g.DrawGraph(1000, x.data(), y.data());
        }
        Save(g, dir, "graph-lines");
    }
    {  // markers of each type, DrawWakuN labels, ticks instead of minor lines
        TMyGraph g{GraphSupport()};
        g.SetSize(420, 320);
        g.SValueX = 0;
        g.VValueX = 2.5f;
        g.SValueY = -1;
        g.VValueY = 0.5f;
        g.SubAxis = false;
        g.Clear(kWhite);
        g.DrawWakuN();
        const TColor colours[] = {RGBColor(255, 0, 0), RGBColor(0, 0, 255), RGBColor(0, 128, 0),
                                  RGBColor(128, 0, 128), RGBColor(255, 128, 64), RGBColor(0, 0, 128)};
        for (int type = 0; type <= 5; ++type) {
            std::vector<float> x, y;
            for (int i = 0; i < 12; ++i) {
                x.push_back(0.5f + i * 0.9f);
                // The rows lie 0.3 apart and sway by at most 0.1, so their points do not cross and
                // all six stay between -1 and 1.
                y.push_back(-0.8f + type * 0.3f + 0.1f * static_cast<float>(std::sin(i)));
            }
            g.Canvas().SetPenColor(colours[type]);
            // Three places on in the palette, wrapping round: type 4 is outlined in colour 4 and
            // filled with colour 1, so outline and fill can be told apart.
            g.Canvas().SetBrushColor(colours[(type + 3) % 6]);
            g.PlotGraph(12, x.data(), y.data(), type, 4);
        }
        // The outlined shapes once more with a dotted pen, larger.
        g.Canvas().SetPenStyle(PenStyle::Dot);
        g.Canvas().SetPenColor(kBlack);
        g.Canvas().SetBrushColor(RGBColor(255, 255, 160));
        for (int type = 0; type <= 3; ++type) {
            const float x = 1.2f + 2.5f * static_cast<float>(type), y = 0.8f;
            g.PlotGraph(1, &x, &y, type, 9);
        }
        g.Canvas().SetPenStyle(PenStyle::Solid);
        Save(g, dir, "graph-markers");
    }
    {  // logarithmic axes with SkipGraph
        TMyGraph g{GraphSupport()};
        g.SetSize(420, 320);
        // The flags go before the scale calls below, which choose decades for a logarithmic axis
        // and linear steps otherwise.
        g.LinearX = g.LinearY = false;
        g.LeftScale = false;
        std::vector<float> x, y;
        for (int i = 1; i <= 200; ++i) {
            // A constant ratio spaces the points evenly on a logarithmic axis. They run from 0.021
            // to about 346 and stay positive, as a logarithm requires.
            x.push_back(static_cast<float>(0.02 * std::pow(1.05, i)));
            y.push_back(static_cast<float>(std::pow(x.back(), 1.5) + 0.001));
        }
        g.XScaleUnit(200, x.data());
        g.YScaleUnit(200, y.data());
        g.Clear(kWhite);
        g.DrawWaku();
        g.Canvas().SetPenColor(RGBColor(255, 0, 0));
        g.DrawGraph(200, x.data(), y.data());
        g.Canvas().SetPenColor(RGBColor(0, 0, 255));
        g.Canvas().SetBrushColor(RGBColor(0, 255, 255));
        g.SkipGraph(200, x.data(), y.data(), 0, 3, 10);
        Save(g, dir, "graph-log");
    }
    {  // the picture button
        TTkBtn button;
        button.resize(120, 40);
        QImage face(60, 20, QImage::Format_RGB32);
        for (int yy = 0; yy < 20; ++yy)
            for (int xx = 0; xx < 60; ++xx) face.setPixel(xx, yy, qRgb(120 + xx * 2, 200 - yy * 3, 230));
        button.Set_Picture(face);
        button.Caption = "実行";
        button.setFont(WindowFont());
        button.grab().save(dir + "/tkbtn.png");
    }
    return 0;
}
