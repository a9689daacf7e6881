#pragma once
// A failed property stops the fuzzer with the reason, as a finding.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond, why)                                                    \
    do {                                                                         \
        if (!(cond)) {                                                           \
            std::fprintf(stderr, "property failed: %s (%s)\n", #cond, (why));   \
            std::abort();                                                        \
        }                                                                        \
    } while (0)
