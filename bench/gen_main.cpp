// trevalon_gen OUT.csv [channels] [data] [--faults] [--seed N]
#include "RecordGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: trevalon_gen OUT.csv [channels] [data] [--faults] [--seed N]\n");
        return 2;
    }
    trevalon::gen::Options o;
    int positional = 0;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--faults") == 0) {
            o.faults = true;
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            o.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else if (positional++ == 0) {
            o.channels = std::atoi(argv[i]);
        } else {
            o.data = std::atoi(argv[i]);
        }
    }
    try {
        const auto bytes = trevalon::gen::WriteRecordFile(argv[1], o);
        std::printf("%s: %d channels x %d data, %llu bytes\n", argv[1], o.channels, o.data,
                    static_cast<unsigned long long>(bytes));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trevalon_gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
