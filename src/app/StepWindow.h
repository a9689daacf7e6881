#pragma once
// The main window's display state: the window of data drawn last and its
// values, which point picking reads; and the numbers of that window, kept
// so that drawing it again converts nothing.

#include "data/RowStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace trevalon {

class TMeasureSet;

struct TStepWindow {
    int commonChannel = 0;
    int firstData = 0;
    int lastData = 0;
    int firstChannel = 0;
    int lastChannel = 0;
    int count = 0;  // data drawn; 0 after a load until the next drawing
    std::vector<float> x;           // the channel plotted last
    std::vector<float> y;           // the common channel
    std::vector<float> magnitudes;  // work array for the scale selection

    // N zeros in each array and nothing drawn: the state after a load.
    void Reset(int n)
    {
        x.assign(static_cast<std::size_t>(n), 0.0f);
        y.assign(static_cast<std::size_t>(n), 0.0f);
        magnitudes.assign(static_cast<std::size_t>(n), 0.0f);
        count = 0;
    }
};

// The channels a drawing covers: single mode takes one channel, range mode
// item 0 all of them and item i the ten from 10·i − 9. ok is false when the
// range starts beyond the channel count (first and last keep the range).
struct ChannelChoice {
    int first;
    int last;
    bool ok;
};
ChannelChoice ChooseChannels(bool single, int singleChannel, int rangeItem, int channelCount);

// The number of data from first to last (0 when last is below first),
// without overflow for any two box values.
int WindowCount(int first, int last);

// The numbers of channels over one window of data (count data from data
// first), as the drawing reads them: each value a 32-bit float (an empty
// or refused text counts 0), with where the first refused and the first
// empty text stand. Kept while the record's revision is unchanged.
class WindowNumbers {
public:
    // The columns converted together share one block: a big window's
    // numbers then fill whole huge pages, which spares most page faults. A
    // column's pages go back to the system when it is dropped, the block
    // when its last column is.
    class Share {
    public:
        Share(std::shared_ptr<Bytes> block, size_t offset, size_t bytes)
            : block_(std::move(block)), offset_(offset), bytes_(bytes) {}
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;
        float* values() const { return reinterpret_cast<float*>(block_->get() + offset_); }

    private:
        std::shared_ptr<Bytes> block_;
        size_t offset_, bytes_;
    };

    struct Column {
        std::unique_ptr<Share> share;
        float* values = nullptr;
        int converted = 0;  // values 0 .. converted − 1 are known
        int firstBad = -1;  // first text StrictNumber refuses, not empty; -1: none so far
        int firstEmpty = -1;
        float largest = 0;  // largest magnitude of the values known
        // The smallest and greatest finite value known (an empty or refused
        // text counts 0, as stored; infinities take no part, as in largest).
        // No finite value known: smallest is +inf and greatest −inf.
        float smallest = std::numeric_limits<float>::infinity();
        float greatest = -std::numeric_limits<float>::infinity();

        // Index of the text where reading the channel as the common channel
        // (an empty text refused) or as a plotted one stops; count if none.
        int StopAsCommon(int count) const;
        int StopAsPlotted(int count) const;
    };

    // Called with the values converted so far and in all; false cancels.
    using Progress = std::function<bool(uint64_t done, uint64_t total)>;

    // Converts what a drawing of the common channel and then the plotted
    // channels (in drawing order) over data first .. first + count − 1
    // reads and this does not hold yet, one pass over each needed line.
    // Reading stops where the drawing would stop: at the common channel's
    // first refused or empty text, or at a plotted channel's first refused
    // text, after which later channels are not read. Numbers of another
    // window or of an older revision are dropped first. Returns false when
    // cancelled; what was not completed is dropped.
    bool Prepare(const TMeasureSet& data, int first, int count, int common, const std::vector<int>& plotted,
                 const Progress& progress = {});

    // The column of a channel, when held.
    const Column* Find(int channel) const;
    void Clear() { columns_.clear(); }
    // Bytes held for numbers.
    size_t HeldBytes() const;
    // Values converted since this was made (for tests).
    uint64_t Converted() const { return converted_; }

private:
    bool Holds(const TMeasureSet& data, int first, int count) const;

    std::map<int, Column> columns_;
    uint64_t revision_ = 0;
    int first_ = 0;
    int count_ = 0;
    uint64_t converted_ = 0;
};

}  // namespace trevalon
