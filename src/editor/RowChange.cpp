/*
 * Carries a data number across removals and insertions of rows, one change at a time or through a
 * stored sequence of them.
 */
#include "RowChange.h"

#include <algorithm>

namespace trevalon {

int TRowChange::Follow(int k) const
{
    if (k <= 0 || kind == Kind::None) return k;
    if (kind == Kind::Removed) {
        if (!numbers) return k < first ? k : k < first + count ? 0 : k - count;
        const auto at = std::lower_bound(numbers->begin(), numbers->end(), k);
        if (at != numbers->end() && *at == k) return 0;
        // Less the removed numbers before k: with 3 and 5 removed, data 6 becomes 4.
        return k - static_cast<int>(at - numbers->begin());
    }
    if (!numbers) return k < first ? k : k + count;
    // The numbers are those after the insertion, so p moves up before the next is compared: with 2
    // and 3 inserted, data 2 goes to 3, then 4.
    int p = k;
    for (const int n : *numbers) {
        if (n > p) break;
        ++p;
    }
    return p;
}

int TRowChange::FollowOrNext(int k, int n) const
{
    int p = Follow(k);
    if (p == 0 && k > 0) {
        // The first data after it that stays has taken its number.
        if (!numbers) {
            p = first;
        } else {
            const auto at = std::lower_bound(numbers->begin(), numbers->end(), k);
            p = k - static_cast<int>(at - numbers->begin());
        }
    }
    return n < 1 ? 0 : std::clamp(p, 1, n);
}

void TRowMoves::Add(const TRowChange& change)
{
    if (change.kind == TRowChange::Kind::None) return;
    // The numbers are copied, as the change only points at a list that may not outlive it.
    moves_.push_back({change.kind, change.first, change.count, change.numbers ? *change.numbers : std::vector<int>{}});
}

int TRowMoves::Follow(int k) const
{
    for (const Move& m : moves_) {
        const TRowChange change{m.kind, m.first, m.count, m.numbers.empty() ? nullptr : &m.numbers};
        k = change.Follow(k);
    }
    return k;
}

}  // namespace trevalon
