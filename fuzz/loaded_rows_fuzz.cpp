// The row store's loaded rows under random sequences of changes, deletions
// taken out and put back or dropped, rows erased, added and cut off, with
// a compaction threshold low enough that small tables reach it: after each
// step the store is held against a plain model (tests/data/LoadedRowsModel.h).
#include "data/LoadedRowsModel.h"

#include "FuzzCheck.h"

#include <string>

using namespace trevalon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    size_t at = 0;
    const model::Choose below = [&](int n) {
        const int b = at < size ? data[at++] : 0;
        return n <= 1 ? 0 : b % n;
    };
    static const std::string big(5000, 'B');  // past the fuzz build's compaction threshold
    RowStore store;
    model::LoadedRows m;
    model::Load(store, m, below);
    std::string why = model::Mismatch(store, m);
    FUZZ_CHECK(why.empty(), why.c_str());
    for (int steps = 0; at < size && steps < 300; ++steps) {
        model::Step(store, m, below, big);
        why = model::Mismatch(store, m);
        FUZZ_CHECK(why.empty(), why.c_str());
    }
    return 0;
}
