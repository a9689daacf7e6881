#pragma once
// What a change did to the data rows, for whoever shows them or holds a
// data number: the pick, the table, the identical-run listing.

#include <vector>

namespace trevalon {

struct TRowChange {
    enum class Kind { None, Removed, Inserted };
    Kind kind = Kind::None;
    int first = 0;  // a run of data first .. first + count − 1, when numbers is null
    int count = 0;
    // Or these data numbers, ascending: numbered before the change when
    // removed, after it when inserted.
    const std::vector<int>* numbers = nullptr;

    // Where data k (numbered before the change) is after it; 0 when it was
    // removed. Keeps 0 as 0.
    int Follow(int k) const;
    // The same, but a removed data gives the one that moved into its place,
    // within 1..n (n: the data count after the change).
    int FollowOrNext(int k, int n) const;
    int Rows() const { return numbers ? static_cast<int>(numbers->size()) : count; }
};

// The row changes since some moment (a drawing of the graph), to find where
// a data number of that moment is now.
class TRowMoves {
public:
    void Add(const TRowChange& change);
    void Clear() { moves_.clear(); }
    bool Empty() const { return moves_.empty(); }
    // Where data k of that moment is now; 0 when it was removed since.
    int Follow(int k) const;

private:
    struct Move {
        TRowChange::Kind kind;
        int first, count;
        std::vector<int> numbers;
    };
    std::vector<Move> moves_;
};

}  // namespace trevalon
