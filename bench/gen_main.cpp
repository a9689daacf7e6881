// trevalon_gen OUT.csv [CHANNELS] [DATA] [--faults] [--seed N]
#include "RecordGenerator.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Turns the command line into generator options, has the record written and reports its size.
// Arguments are checked before any writing starts, so a refused command line leaves no output
// behind. Exit codes tell the outcomes apart: 0 for success or help, 1 when writing throws, 2 for
// bad arguments.
constexpr char kUsage[] =
    "usage: trevalon_gen OUT.csv [CHANNELS] [DATA] [--faults] [--seed N]\n"
    "  Writes a synthetic measurement record: CHANNELS channels (1 to 100, default 100)\n"
    "  of DATA samples each (at least 1, default 1000000), Shift-JIS headers, CR LF.\n"
    "  --faults  spikes, a zero jump with drift and runs of identical samples\n"
    "  --seed N  the random seed (default 1)\n"
    "  -h, --help  this text\n";

// The whole text as a number within [low, high], else nothing.
template <typename T>
std::optional<T> Number(std::string_view text, T low, T high)
{
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing characters: "12x" parses as 12 but stops before the x. Empty
    // text and numbers too large for T come back as errors, so value is not compared then.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

int Refuse(const std::string& why)
{
    std::fprintf(stderr, "trevalon_gen: %s\n%s", why.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char* argv[])
{
    // A separate first pass lets a help request win over bad arguments standing before it.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    trevalon::gen::Options o;
    const char* out = nullptr;
    // Counts the plain arguments taken so far; options may stand between them without shifting
    // their meaning.
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--faults") {
            o.faults = true;
        } else if (arg == "--seed") {
            if (i + 1 == argc) return Refuse("--seed needs a number");
            // The increment consumes the seed, so the loop does not take it for a positional
            // argument. In "--seed --faults" the second word is read as the seed and refused.
            const auto seed = Number<uint32_t>(argv[++i], 0, UINT32_MAX);
            if (!seed) return Refuse("not a seed: '" + std::string(argv[i]) + "'");
            o.seed = *seed;
        } else if (arg.starts_with("-")) {
            // Never a file named like an option.
            return Refuse("unknown option '" + std::string(arg) + "'");
        } else if (positional == 0) {
            out = argv[i];
            ++positional;
        } else if (positional == 1) {
            const auto channels = Number<int>(arg, 1, 100);
            if (!channels) return Refuse("not a channel count (1 to 100): '" + std::string(arg) + "'");
            o.channels = *channels;
            ++positional;
        } else if (positional == 2) {
            const auto data = Number<int>(arg, 1, INT32_MAX);
            if (!data) return Refuse("not a data count (1 or more): '" + std::string(arg) + "'");
            o.data = *data;
            ++positional;
        } else {
            return Refuse("too many arguments: '" + std::string(arg) + "'");
        }
    }
    if (!out) return Refuse("no output file named");
    try {
        const auto bytes = trevalon::gen::WriteRecordFile(out, o);
        std::printf("%s: %d channels x %d data, %llu bytes\n", out, o.channels, o.data,
                    static_cast<unsigned long long>(bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trevalon_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
