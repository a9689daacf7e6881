#pragma once
// The bytes of an operation: numbers as variable-length integers (7 bits a
// byte, low first), signed ones folded (0, -1, 1, -2 … as 0, 1, 2, 3 …),
// texts with their length, floats as their four bytes, little-endian. The
// reader checks every count against the bytes left before anything is
// made of it, and throws OperationError for what is no operation.

#include "editor/Operations.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon::op {

void PutNumber(std::string& out, uint64_t v);
void PutInt(std::string& out, int64_t v);
void PutText(std::string& out, std::string_view text);
void PutBits(std::string& out, uint64_t bits, int bytes);
void PutFloat(std::string& out, float v);
void PutDouble(std::string& out, double v);
// Ascending data numbers (1 and up) as the differences between them.
void PutAscending(std::string& out, const std::vector<int>& numbers);

class Reader {
public:
    explicit Reader(std::string_view bytes) : p_(bytes) {}

    uint64_t Number();
    // A signed number within 32 bits.
    int Int();
    // A count of items of at least itemBytes bytes each: no more than the
    // bytes left can hold, nor than most.
    size_t Count(size_t itemBytes, uint64_t most);
    std::string_view Text();
    uint64_t Bits(int bytes);
    float Float();
    double Double();
    // Strictly ascending data numbers within 1..most.
    std::vector<int> Ascending(int most);
    size_t Left() const { return p_.size(); }
    // The digest a sealed operation carries; none for one not sealed.
    const std::optional<uint64_t>& Digest() const { return digest_; }
    void SetDigest(std::optional<uint64_t> digest) { digest_ = digest; }
    // The operation ends here.
    void End() const;

private:
    std::string_view p_;
    std::optional<uint64_t> digest_;
};

}  // namespace trevalon::op
