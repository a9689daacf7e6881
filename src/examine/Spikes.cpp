#include "Spikes.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace trevalon {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The noise scale is taken over stretches of this many samples and their
// neighbours on both sides, never over the short reference window: that
// would list far too many samples of plain noise.
constexpr size_t kStretch = 1000;
// The median absolute deviation of Gaussian noise times this is its
// standard deviation.
constexpr double kMadToSigma = 1.4826;
// Readings needed to judge a stretch from them: a lone odd sample on a
// flat line must not make its own scale.
constexpr size_t kEnoughReadings = 30;
// Readings held for runs, not values rounded alike, when more than this
// share of them lie two steps of the last digit or more from the median of
// their neighbours: noise small enough for rounding to make most samples
// repeat (under half a step) puts under 2 % of them there, while readings
// held whose noise is 0.7 of a step put 7 %.
constexpr double kHeldWide = 0.05;
// Neighbouring stretches whose estimates differ by more than this factor
// have the noise level changing between them: their samples are judged by
// the pieces of kPiece samples within kPieces pieces whose level is within
// kSameLevel of the level about the sample, the louder of the kBlocks
// blocks of kBlock samples before the sample's block and those after.
constexpr double kAgree = 1.25;
constexpr size_t kPiece = 100;
constexpr size_t kPieces = 3;
constexpr double kSameLevel = 2;
constexpr size_t kBlock = 10;
constexpr size_t kBlocks = 3;
static_assert(kStretch % kPiece == 0 && kPiece % kBlock == 0);
// References kept while the stretches about them are judged: three
// stretches and more.
constexpr size_t kKept = 4096;
static_assert(kKept >= 3 * kStretch + 1);

double Median(std::vector<double>& v)
{
    if (v.empty()) return kNaN;
    const size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
    const double upper = v[m];
    if (v.size() % 2) return upper;
    return (*std::max_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m)) + upper) / 2;
}

// The median of distances (≥ 0) that lie on a grid of step: each taken as
// spread evenly over its step; 0 where most of them are 0. The
// plain median of rounded values jumps a whole step at a time and mostly
// lands low: integer counts with noise of two steps gave three quarters of
// the scale. step 0: the plain median.
double GroupedMedian(std::vector<double>& v, double step)
{
    if (step <= 0 || v.empty()) return Median(v);
    const size_t m = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(m), v.end());
    const double k = std::round(v[m] / step);
    // Most distances 0: the noise is not seen (values rounded alike, or a
    // steady trend whose samples are their windows' medians); 0 says so.
    if (k == 0) return 0;
    const double from = (k - 0.5) * step, to = (k + 0.5) * step;
    size_t below = 0, in = 0;
    for (double x : v) {
        below += x < from;
        in += x >= from && x < to;
    }
    return from + step * (static_cast<double>(v.size()) / 2 - static_cast<double>(below)) / static_cast<double>(in);
}

// Sorted w[0, m) with o replaced by v, into out[0, m); w[-1] and w[m] may
// be read, and w[m + 1] is written. No branch on the values: on noise a
// binary search and a shift guess wrong half the time, and this is most of
// the test's work.
void Replace(double* w, double* out, std::ptrdiff_t m, double o, double v)
{
    std::ptrdiff_t j = 0, k = 0;  // o's place, and v's among the others
    for (std::ptrdiff_t p = 0; p < m; ++p) {
        j += w[p] < o;
        k += w[p] < v;
    }
    k -= o < v;
    w[m + 1] = v;
    for (std::ptrdiff_t p = 0; p < m; ++p) {
        // Before v's place the values up to o's shift down one, after it
        // those from o's shift up one.
        const std::ptrdiff_t from = p < k ? p + (p >= j) : p > k ? p - (p <= j) : m + 1;
        out[p] = w[from];
    }
}

// The median of each sample's neighbourhood (its own value included, cut
// at the first and last data), one sample after another, by a sorted
// window moved along. NaN for a sample that is NaN.
class Neighbourhoods {
public:
    Neighbourhoods(const std::vector<double>& values, int h)
        : values_(values), h_(h), buffers_(2 * (static_cast<size_t>(2 * h + 1) + 3), 0.0)
    {
        // Two windows, one written from the other, each with a spare place
        // before and two after.
        window_ = buffers_.data() + 1;
        other_ = window_ + 2 * h + 4;
        for (std::ptrdiff_t i = 0; i < h; ++i)
            if (const double v = At(i); !std::isnan(v)) Add(v);
    }

    double Next()
    {
        const double leaving = At(i_ - h_ - 1), coming = At(i_ + h_), own = At(i_);
        ++i_;
        if (!std::isnan(leaving) && !std::isnan(coming)) {
            Replace(window_, other_, size_, leaving, coming);
            std::swap(window_, other_);
        } else {
            if (!std::isnan(leaving)) Remove(leaving);
            if (!std::isnan(coming)) Add(coming);
        }
        if (std::isnan(own) || size_ == 0) return kNaN;
        const std::ptrdiff_t m = size_ / 2;
        return size_ % 2 ? window_[m] : (window_[m - 1] + window_[m]) / 2;
    }

private:
    double At(std::ptrdiff_t i) const
    {
        return i < 0 || i >= static_cast<std::ptrdiff_t>(values_.size()) ? kNaN : values_[static_cast<size_t>(i)];
    }
    void Add(double v)
    {
        double* place = std::upper_bound(window_, window_ + size_, v);
        std::copy_backward(place, window_ + size_, window_ + size_ + 1);
        *place = v;
        ++size_;
    }
    void Remove(double v)
    {
        double* place = std::lower_bound(window_, window_ + size_, v);
        std::copy(place + 1, window_ + size_, place);
        --size_;
    }

    const std::vector<double>& values_;
    const std::ptrdiff_t h_;
    std::vector<double> buffers_;
    double* window_;
    double* other_;
    std::ptrdiff_t size_ = 0;
    std::ptrdiff_t i_ = 0;
};

std::vector<double> References(const std::vector<double>& values, int h)
{
    Neighbourhoods around(values, h);
    std::vector<double> reference(values.size());
    for (double& r : reference) r = around.Next();
    return reference;
}

// The smallest step between distinct values that each occur more than once
// in values[from, to); 0 when fewer than two such values: a lone odd
// sample on a flat line gives no step of its own.
double RepeatedStep(const std::vector<double>& values, size_t from, size_t to)
{
    std::vector<double> v;
    for (size_t i = from; i < to; ++i)
        if (!std::isnan(values[i])) v.push_back(values[i]);
    std::sort(v.begin(), v.end());
    double step = 0, last = kNaN;
    for (size_t i = 0; i < v.size();) {
        size_t j = i;
        while (j < v.size() && v[j] == v[i]) ++j;
        if (j - i >= 2) {
            if (!std::isnan(last) && (step == 0 || v[i] - last < step)) step = v[i] - last;
            last = v[i];
        }
        i = j;
    }
    return step;
}

// Each run of equal samples taken once (a reading held), gaps passed
// over: where a run starts, and its distance from the median of the h runs
// on either side.
struct Readings {
    std::vector<size_t> start;
    std::vector<double> distance;
};

Readings HeldReadings(const std::vector<double>& values, int h)
{
    Readings r;
    std::vector<double> level;
    for (size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(values[i]) || (!level.empty() && values[i] == level.back())) continue;
        r.start.push_back(i);
        level.push_back(values[i]);
    }
    const std::vector<double> reference = References(level, h);
    r.distance.resize(level.size());
    for (size_t j = 0; j < level.size(); ++j) r.distance[j] = std::fabs(level[j] - reference[j]);
    return r;
}

// The noise of readings held for runs, from the readings about samples
// [from, to); 0 where they are too few, or look like values rounded alike.
double HeldScale(const Readings& readings, size_t from, size_t to, double quantum)
{
    const auto lo = std::lower_bound(readings.start.begin(), readings.start.end(), from) - readings.start.begin();
    const auto hi = std::lower_bound(readings.start.begin(), readings.start.end(), to) - readings.start.begin();
    if (static_cast<size_t>(hi - lo) < kEnoughReadings) return 0;
    // As many readings as a stretch has samples, about their middle: the
    // span's own are too few to judge by.
    const auto all = static_cast<std::ptrdiff_t>(readings.start.size()), want = static_cast<std::ptrdiff_t>(kStretch);
    auto a = std::max<std::ptrdiff_t>(0, (lo + hi - want) / 2), b = std::min(all, a + want);
    a = std::min(std::max<std::ptrdiff_t>(0, std::min(a, b - want)), lo), b = std::max(b, hi);
    std::vector<double> distance(readings.distance.begin() + a, readings.distance.begin() + b);
    size_t wide = 0;
    for (double d : distance) wide += quantum == 0 || d >= 1.5 * quantum;
    if (static_cast<double>(wide) <= kHeldWide * static_cast<double>(distance.size())) return 0;
    return kMadToSigma * GroupedMedian(distance, quantum);
}

// The test, a stretch at a time: the references of the last few stretches
// are kept, not those of the whole channel.
class Finder {
public:
    Finder(const std::vector<double>& values, double sensitivity, int halfWidth, double quantum)
        : values_(values), sensitivity_(sensitivity), h_(std::max(halfWidth, 0)), quantum_(quantum),
          around_(values, h_), kept_(kKept), stretches_((values.size() + kStretch - 1) / kStretch),
          scales_(stretches_, 0), samples_(stretches_), repeats_(stretches_),
          pieces_((values.size() + kPiece - 1) / kPiece, kNaN)
    {
    }

    SpikeFindings Run()
    {
        for (double v : values_) found_.notNumbers += std::isnan(v);
        // A stretch is judged once the one after it has its estimate.
        for (size_t t = 0; t <= stretches_; ++t) {
            if (t < stretches_) Estimate(t);
            if (t > 0) Judge(t - 1);
        }
        return std::move(found_);
    }

private:
    double Reference(size_t i) const { return kept_[i % kKept]; }
    double Residual(size_t i) const { return std::fabs(values_[i] - Reference(i)); }
    size_t End(size_t s) const { return std::min(values_.size(), s * kStretch); }

    // Stretch s's references, and its noise from their residuals, its
    // samples and how many of them repeat the one before.
    void Estimate(size_t s)
    {
        residuals_.clear();
        for (size_t i = s * kStretch; i < End(s + 1); ++i) {
            kept_[i % kKept] = around_.Next();
            if (std::isnan(Reference(i))) continue;
            residuals_.push_back(Residual(i));
            repeats_[s] += values_[i] == last_;
            last_ = values_[i];
        }
        samples_[s] = residuals_.size();
        if (!residuals_.empty()) scales_[s] = kMadToSigma * GroupedMedian(residuals_, quantum_);
    }

    // The noise level of samples [from, to); 0 with fewer than need of them.
    double Level(size_t from, size_t to, size_t need = 1)
    {
        residuals_.clear();
        for (size_t i = from; i < to; ++i)
            if (!std::isnan(Reference(i))) residuals_.push_back(Residual(i));
        return residuals_.size() < std::max<size_t>(need, 1) ? 0 : kMadToSigma * GroupedMedian(residuals_, quantum_);
    }

    // Piece p's noise level (0 with under half of it numbers), made once.
    double Piece(size_t p)
    {
        if (std::isnan(pieces_[p])) {
            const size_t from = p * kPiece, to = std::min(values_.size(), from + kPiece);
            pieces_[p] = Level(from, to, kPiece / 2);
        }
        return pieces_[p];
    }

    // The noise level of kBlocks blocks from block c (which may lie before
    // the data) within the stretch being judged and its neighbours, made
    // once for it.
    double Blocks(size_t c)
    {
        const size_t first = from_ / kBlock - kBlocks;  // wraps below 0 alike
        double& level = blockLevels_[c - first];
        if (std::isnan(level)) {
            const auto at = static_cast<std::ptrdiff_t>(c) * static_cast<std::ptrdiff_t>(kBlock);
            const auto from = std::max(static_cast<std::ptrdiff_t>(from_), at);
            const auto to = std::min(static_cast<std::ptrdiff_t>(to_), at + static_cast<std::ptrdiff_t>(kBlocks * kBlock));
            level = from < to ? Level(static_cast<size_t>(from), static_cast<size_t>(to)) : 0;
        }
        return level;
    }

    // Where the level changes: the noise judging the samples of block b,
    // the mean of the levels of the pieces near it at its level (of
    // hundreds of samples, as a stretch's), else of the piece nearest its
    // level, else (pieces mostly gaps) the stretches' scale. The level about
    // the block is only to tell which pieces those are: too short to judge
    // by, and next to the change the louder side's.
    double BlockScale(size_t b, double scale)
    {
        const size_t n = values_.size(), at = b * kBlock;
        const double level = std::max({Blocks(b - kBlocks), Blocks(b + 1), std::numeric_limits<double>::min()});
        const size_t k = at / kPiece, first = std::max(from_ / kPiece + kPieces, k) - kPieces;
        const size_t end = std::min({k + kPieces + 1, (to_ + kPiece - 1) / kPiece, (n + kPiece - 1) / kPiece});
        double sum = 0, nearest = 0, nearestApart = HUGE_VAL;
        int taken = 0;
        for (size_t p = first; p < end; ++p) {
            const double piece = Piece(p);
            if (piece <= 0) continue;
            const double apart = std::fabs(std::log(piece / level));
            if (apart <= std::log(kSameLevel)) sum += piece, ++taken;
            if (apart < nearestApart) nearest = piece, nearestApart = apart;
        }
        return taken > 0 ? sum / taken : nearest > 0 ? nearest : scale;
    }

    void Judge(size_t s)
    {
        const size_t first = s == 0 ? 0 : s - 1, end = std::min(stretches_, s + 2);
        from_ = first * kStretch, to_ = End(end);
        // The stretch's and its neighbours' estimates: where they agree, the
        // largest judges, so that where the level changes unseen the
        // quieter stretch does not judge the louder one's samples.
        double least = 0, scale = 0;
        size_t count = 0, repeated = 0;
        for (size_t t = first; t < end; ++t) {
            if (scales_[t] > 0) least = least == 0 ? scales_[t] : std::min(least, scales_[t]);
            scale = std::max(scale, scales_[t]);
            count += samples_[t];
            repeated += repeats_[t];
        }
        bool changing = scale > kAgree * least;
        if (2 * repeated > count) {
            // Most samples repeat the one before: readings held for runs,
            // or values that the last digit rounds to the same. Held, a
            // run's copies say nothing of the noise, and the readings
            // themselves do; rounded, the readings are mostly one step
            // apart, and the samples are judged as they are.
            if (!readingsMade_) readings_ = HeldReadings(values_, h_), readingsMade_ = true;
            if (const double held = HeldScale(readings_, from_, to_, quantum_); held > 0) scale = held, changing = false;
        }
        if (scale == 0) {
            // Most residuals are 0: the ones that are not tell the noise,
            // when there are enough of them; else one step of the values
            // that repeat, else the last digit's.
            residuals_.clear();
            for (size_t i = from_; i < to_; ++i)
                if (!std::isnan(Reference(i)) && Residual(i) > 0) residuals_.push_back(Residual(i));
            if (residuals_.size() >= kEnoughReadings) scale = kMadToSigma * Median(residuals_);
            if (scale == 0) scale = RepeatedStep(values_, from_, to_);
            if (scale == 0) scale = quantum_;
        }
        // Where the level changes, each sample is judged by the pieces
        // about it at its own level: neither the quieter side judges the
        // louder one's samples nor the louder the quieter's (but for those
        // right beside the change, judged by the louder).
        if (changing) {
            blockLevels_.assign((to_ - from_) / kBlock + 2 * kBlocks + 2, kNaN);
            for (size_t p = from_ / kPiece; p < (to_ + kPiece - 1) / kPiece; ++p)
                if (Piece(p) > 0) least = std::min(least, Piece(p));
        }
        // Under the least of them nothing is listed.
        const double floor = sensitivity_ * (changing ? least : scale);
        size_t block = SIZE_MAX;
        double judge = scale;
        for (size_t i = s * kStretch; i < End(s + 1); ++i) {
            if (std::isnan(Reference(i))) continue;
            const double r = values_[i] - Reference(i);
            if (!(std::fabs(r) > floor)) continue;
            if (changing && i / kBlock != block) block = i / kBlock, judge = BlockScale(block, scale);
            if (!(std::fabs(r) > sensitivity_ * judge)) continue;
            const int data = static_cast<int>(i) + 1;
            if (data != lastListed_ + 1) ++run_;
            lastListed_ = data;
            found_.entries.push_back({data, values_[i], Reference(i), judge > 0 ? r / judge : HUGE_VAL * r, run_});
        }
    }

    const std::vector<double>& values_;
    const double sensitivity_;
    const int h_;
    const double quantum_;
    Neighbourhoods around_;
    std::vector<double> kept_;
    const size_t stretches_;
    std::vector<double> scales_;
    std::vector<size_t> samples_, repeats_;
    std::vector<double> residuals_;
    std::vector<double> pieces_;       // NaN until made
    std::vector<double> blockLevels_;  // of the stretch judged, NaN until made
    double last_ = kNaN;
    // The stretch being judged with its neighbours.
    size_t from_ = 0, to_ = 0;
    Readings readings_;
    bool readingsMade_ = false;
    SpikeFindings found_;
    int run_ = 0;
    int lastListed_ = -2;
};

}  // namespace

SpikeFindings FindSpikesIn(const std::vector<double>& values, double sensitivity, int halfWidth, double quantum)
{
    return Finder(values, sensitivity, halfWidth, quantum).Run();
}

namespace {

// The step of a plain decimal text's last digit; 0 for other texts.
double LastDigitStep(std::string_view text)
{
    const size_t point = text.find('.');
    if (point == std::string_view::npos) {
        return text.find_first_of("eE") == std::string_view::npos ? 1 : 0;
    }
    int decimals = 0;
    for (size_t i = point + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) ++decimals;
    if (text.find_first_of("eE", point) != std::string_view::npos) return 0;
    return std::pow(10.0, -decimals);
}

bool Blank(std::string_view text)
{
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

SpikeFindings FindSpikes(const TMeasureSet& data, int channel, double sensitivity, int halfWidth)
{
    const int n = data.DataCount();
    std::vector<double> values(static_cast<size_t>(std::max(n, 0)), kNaN);
    double quantum = 0;
    for (int k = 1; k <= n; ++k) {
        const std::string_view text = data.ValueText(channel, k);
        double v = 0;
        if (Blank(text) || !TryStrictNumber(text, v) || !std::isfinite(v)) continue;
        values[static_cast<size_t>(k - 1)] = v;
        const double step = LastDigitStep(text);
        if (step > 0 && (quantum == 0 || step < quantum)) quantum = step;
    }
    return FindSpikesIn(values, sensitivity, halfWidth, quantum);
}

}  // namespace trevalon
