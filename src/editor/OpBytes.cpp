/*
 * Turns numbers, texts and floats into the bytes of an operation and reads them back. The Put
 * functions append to the caller's string; Reader takes values off the front of its view, so they
 * must be read in the order they were written. The bytes carry no type marks, and input that ends
 * too early throws OperationError.
 */
#include "OpBytes.h"

#include <climits>
#include <cstring>

namespace trevalon::op {

// Seven bits go out at a time, the high bit saying that another byte follows: 300 becomes AC 02,
// and 0 still takes one byte.
void PutNumber(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

void PutInt(std::string& out, int64_t v)
{
    // The shift by 63 gives all ones for a negative number and zero otherwise, so small negatives
    // stay short: -3 becomes 5.
    PutNumber(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

void PutText(std::string& out, std::string_view text)
{
    PutNumber(out, text.size());
    out.append(text);
}

void PutBits(std::string& out, uint64_t bits, int bytes)
{
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void PutFloat(std::string& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutBits(out, bits, 4);
}

void PutDouble(std::string& out, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutBits(out, bits, 8);
}

// {3, 4, 9} is written as the count 3, then 3, 1, 5. Numbers must rise strictly from 1 up, as
// Reader::Ascending refuses a step of 0.
void PutAscending(std::string& out, const std::vector<int>& numbers)
{
    PutNumber(out, numbers.size());
    int64_t before = 0;
    for (const int k : numbers) {
        PutNumber(out, static_cast<uint64_t>(k - before));
        before = k;
    }
}

uint64_t Reader::Number()
{
    uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (p_.empty()) throw OperationError("変更の操作が途中で切れています");
        const auto b = static_cast<unsigned char>(p_.front());
        p_.remove_prefix(1);
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
    throw OperationError("変更の操作の数が長すぎます");
}

int Reader::Int()
{
    const uint64_t u = Number();
    const uint64_t magnitude = u >> 1;
    // Unfolded without signed overflow: u = 2m gives m, u = 2m + 1 gives -m - 1.
    if (magnitude > static_cast<uint64_t>(INT32_MAX)) throw OperationError("変更の操作の数が 32 ビットを超えています");
    // The largest magnitude, 2147483647, gives -2147483648 when u is odd, so the whole 32-bit
    // range can be read.
    const int64_t m = static_cast<int64_t>(magnitude);
    return static_cast<int>((u & 1) ? -m - 1 : m);
}

size_t Reader::Count(size_t itemBytes, uint64_t most)
{
    const uint64_t n = Number();
    // Divided, not multiplied, so that a huge n cannot overflow and pass.
    if (n > p_.size() / (itemBytes ? itemBytes : 1)) throw OperationError("変更の操作の項目数が，その後のバイト数を超えています");
    if (n > most) throw OperationError("変更の操作の項目数が，記録のデータ数を超えています");
    return static_cast<size_t>(n);
}

// The result is a view into the operation's bytes, not a copy, and lives no longer than they do.
std::string_view Reader::Text()
{
    const uint64_t n = Number();
    if (n > p_.size()) throw OperationError("変更の操作の文字列が途中で切れています");
    const std::string_view t = p_.substr(0, n);
    p_.remove_prefix(n);
    return t;
}

uint64_t Reader::Bits(int bytes)
{
    if (p_.size() < static_cast<size_t>(bytes)) throw OperationError("変更の操作の値が途中で切れています");
    uint64_t bits = 0;
    for (int i = 0; i < bytes; ++i) bits |= static_cast<uint64_t>(static_cast<unsigned char>(p_[i])) << (8 * i);
    p_.remove_prefix(static_cast<size_t>(bytes));
    return bits;
}

float Reader::Float()
{
    const auto bits = static_cast<uint32_t>(Bits(4));
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

double Reader::Double()
{
    const uint64_t bits = Bits(8);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::vector<int> Reader::Ascending(int most)
{
    // With most at 0 or below only an empty list passes, so the loop never casts a negative most.
    const size_t n = Count(1, most > 0 ? static_cast<uint64_t>(most) : 0);
    std::vector<int> numbers(n);
    uint64_t k = 0;
    for (int& number : numbers) {
        const uint64_t step = Number();
        // Compared before it is added: no sum can wrap.
        if (step == 0) throw OperationError("変更の操作のデータ番号が昇順ではありません");
        if (step > static_cast<uint64_t>(most) - k) throw OperationError("変更の操作のデータ番号が記録のデータの外です");
        k += step;
        number = static_cast<int>(k);
    }
    return numbers;
}

void Reader::End() const
{
    if (!p_.empty()) throw OperationError("変更の操作の後に余分なバイトがあります");
}

}  // namespace trevalon::op
