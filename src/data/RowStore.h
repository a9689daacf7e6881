#pragma once
// Compact storage of the data rows: each row is one byte slice holding its
// fields joined by commas (exactly the channel count of fields). Slices live
// in large owned blocks (the file as it was read) or in an append-only
// arena (rows that were rebuilt: carried-over fields, edited cells), so no
// cell owns a heap string and a row moves as a 16-byte reference.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace trevalon {

struct FreeBytes {
    void operator()(char* p) const;
};
// A block of bytes from AllocateBytes.
using Bytes = std::unique_ptr<char[], FreeBytes>;
// Large blocks are aligned for huge pages and marked for them, which cuts
// the page faults of filling a big record by a factor of 512.
Bytes AllocateBytes(size_t size);

// Field idx (0-based) of a comma-joined row; empty when the row has fewer.
std::string_view NthField(std::string_view row, int idx);

// Number of commas in the bytes.
size_t CountCommas(const char* p, size_t len);

// Position of the idx-th comma (1-based count) in the bytes, or nullptr.
const char* FindComma(const char* p, size_t len, int idx);

class RowStore {
public:
    int size() const { return static_cast<int>(rows_.size()); }
    std::string_view Row(int i) const { return {rows_[i].p, rows_[i].len}; }
    std::string_view Field(int i, int idx) const { return NthField(Row(i), idx); }

    // Takes ownership of a block of bytes that rows may reference.
    void AdoptBlock(Bytes block) { blocks_.push_back(std::move(block)); }
    // Appends a row that references bytes kept alive by this store (an
    // adopted block, the arena, or static storage).
    void AppendRef(const char* p, size_t len);
    // Appends a copy of the bytes as a new row.
    void AppendCopy(std::string_view row) { AppendRef(Store(row), row.size()); }
    // Replaces field idx of row i; the row has fieldCount fields.
    void SetField(int i, int idx, std::string_view text);
    // Gives every row exactly fieldCount fields (drops or adds empty ones).
    void Reshape(int fieldCount);
    // Grows with rows of fieldCount empty fields, or drops rows at the end.
    void Resize(int n, int fieldCount);
    // Removes count rows starting at first; the later rows move up.
    void Erase(int first, int count);
    // Removes the rows at the given indices (ascending, distinct, in range)
    // in one pass; the others move up in order.
    void EraseSorted(const std::vector<int>& indices);
    void Reserve(size_t n) { rows_.reserve(n); }
    void Clear();
    // Replaces field idx of rows first, first + 1, … with the texts, one per
    // row. The rebuilt rows are laid out in one new block, so a long run
    // costs one allocation (huge pages when large) and one copy per row.
    void SetFieldRun(int first, int idx, const std::vector<std::string_view>& texts);

private:
    struct Ref {
        const char* p;
        uint32_t len;
    };
    // Copies the bytes into the arena and returns where they now live.
    const char* Store(std::string_view bytes);

    std::vector<Ref> rows_;
    std::vector<Bytes> blocks_;
    char* arenaPos_ = nullptr;
    size_t arenaLeft_ = 0;
};

// Comma-joined empty fields: the bytes of a row of n empty fields.
std::string_view EmptyRow(int fieldCount);

}  // namespace trevalon
