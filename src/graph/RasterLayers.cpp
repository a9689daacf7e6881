// The series of a graph drawn side by side on several cores, each thread
// into a layer of its own, and the layers laid over the picture.
#include "Raster.h"

#include "data/Cores.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace trevalon {

namespace {

bool DrawOneAfterAnother(ICanvas& canvas, const std::vector<TColor>& colours,
                         const std::function<void(ICanvas& c, int series)>& draw,
                         const std::function<bool(int done)>& progress)
{
    for (int s = 0; s < static_cast<int>(colours.size()); ++s) {
        canvas.SetPenColor(colours[static_cast<size_t>(s)]);
        draw(canvas, s);
        if (!progress(s + 1)) return false;
    }
    return true;
}

}  // namespace

bool DrawSeries(ICanvas& target, const std::vector<TColor>& colours,
                const std::function<void(ICanvas& c, int series)>& draw, const std::function<bool(int done)>& progress)
{
    const int count = static_cast<int>(colours.size());
    const int cores = std::min(CoreCount(), count);
    constexpr int kMostSeries = 0xFFFFFF;  // numbered in a pixel's 24 colour bits
    auto* raster = dynamic_cast<Raster*>(&target);
    if (!raster || cores <= 1 || count > kMostSeries || target.GetPenStyle() != PenStyle::Solid ||
        target.PenWidth() != 1)
        return DrawOneAfterAnother(target, colours, draw, progress);
    Raster& canvas = *raster;
    // A solid one-pixel line covers the same pixels whatever its colour, and
    // each of its writes replaces the pixel. So each thread draws its series
    // into a layer of its own, in 1 + the series' number; a thread's series
    // come in increasing order, so a layer's pixel holds the last of them
    // over it. The highest number over a pixel in any layer is the series
    // that wrote it last one after another: the pixel takes its colour.
    const Raster::Surface picture = canvas.Pixels();
    const int width = picture.width, height = picture.height;
    std::vector<std::unique_ptr<PixelRaster>> layers;
    for (int t = 0; t < cores; ++t) {
        layers.push_back(std::make_unique<PixelRaster>(width, height, 0u));
        layers.back()->SetRunReduction(canvas.RunReduction());
        const Raster::Clip clip = canvas.LineClip();
        layers.back()->SetLineClip(clip.left, clip.top, clip.right, clip.bottom);
    }
    // The pen after each series that moved it.
    std::vector<std::optional<Point>> ends(colours.size());
    const bool complete = RunOnCores(
        count, cores,
        [&](int s, int thread) {
            PixelRaster& layer = *layers[static_cast<size_t>(thread)];
            layer.SetPenColor(FromRgb(static_cast<uint32_t>(s) + 1));
            const uint64_t moves = layer.PenMoves();
            draw(layer, s);
            if (layer.PenMoves() != moves) ends[static_cast<size_t>(s)] = layer.PenPos();
        },
        progress);
    if (!complete) return false;
    std::vector<uint32_t> rgb(colours.size());
    std::transform(colours.begin(), colours.end(), rgb.begin(), ToRgb);
    std::vector<const uint32_t*> rows(layers.size());
    // Where the picture's pixels are now: a copy sharing them was parted from it above.
    const Raster::Surface out = canvas.Pixels();
    for (int y = 0; y < height; ++y) {
        for (size_t t = 0; t < layers.size(); ++t) rows[t] = layers[t]->Row(y);
        uint32_t* line = out.bits + y * out.stride;
        for (int x = 0; x < width; ++x) {
            uint32_t last = 0;
            for (const uint32_t* row : rows) last = std::max(last, row[x] & 0xFFFFFFu);
            if (last) line[x] = rgb[last - 1];
        }
    }
    canvas.SetPenColor(colours.back());
    // Where the last series that moved the pen left it; if none did, where it was.
    const auto last = std::find_if(ends.rbegin(), ends.rend(), [](const auto& end) { return end.has_value(); });
    if (last != ends.rend()) canvas.MoveTo((*last)->x, (*last)->y);
    return true;
}

}  // namespace trevalon
