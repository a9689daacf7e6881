#include "Operations.h"

#include "editor/EditSession.h"

#include <cstdint>
#include <cstring>

namespace trevalon::op {

namespace {

void PutNumber(std::string& out, uint64_t v)
{
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
}

// Signed numbers (a data number may be typed as anything) folded to
// unsigned: 0, -1, 1, -2 … as 0, 1, 2, 3 ….
void PutInt(std::string& out, int64_t v)
{
    PutNumber(out, (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63));
}

void PutText(std::string& out, std::string_view text)
{
    PutNumber(out, text.size());
    out.append(text);
}

std::string Start(EditKind kind) { return std::string(1, static_cast<char>(kind)); }

class Reader {
public:
    explicit Reader(std::string_view bytes) : p_(bytes) {}
    uint64_t Number()
    {
        uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (p_.empty()) throw OperationError("operation cut short");
            const auto b = static_cast<unsigned char>(p_.front());
            p_.remove_prefix(1);
            v |= static_cast<uint64_t>(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        throw OperationError("number too long");
    }
    int Int()
    {
        const uint64_t u = Number();
        const int64_t v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
        if (v < INT32_MIN || v > INT32_MAX) throw OperationError("number beyond 32 bits");
        return static_cast<int>(v);
    }
    std::string_view Text()
    {
        const uint64_t n = Number();
        if (n > p_.size()) throw OperationError("text cut short");
        const std::string_view t = p_.substr(0, n);
        p_.remove_prefix(n);
        return t;
    }
    float Float()
    {
        if (p_.size() < 4) throw OperationError("value cut short");
        uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(static_cast<unsigned char>(p_[i])) << (8 * i);
        p_.remove_prefix(4);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    void End() const
    {
        if (!p_.empty()) throw OperationError("bytes after the operation");
    }

private:
    std::string_view p_;
};

}  // namespace

std::string Typed(int channel, int k, std::string_view text)
{
    std::string out = Start(EditKind::Typed);
    PutInt(out, channel);
    PutInt(out, k);
    PutText(out, text);
    return out;
}

std::string Point(int channel, int k)
{
    std::string out = Start(EditKind::Point);
    PutInt(out, channel);
    PutInt(out, k);
    return out;
}

std::string Rows(int channel, int before, int after)
{
    std::string out = Start(EditKind::Rows);
    PutInt(out, channel);
    PutInt(out, before);
    PutInt(out, after);
    return out;
}

std::string Addition(int channel, int first, int last, std::string_view constant, bool automatic)
{
    std::string out = Start(EditKind::Addition);
    PutInt(out, channel);
    PutInt(out, first);
    PutInt(out, last);
    out += automatic ? '\1' : '\0';
    PutText(out, constant);
    return out;
}

std::string Restore(const TUndoRecord& record)
{
    std::string out = Start(EditKind::Restore);
    PutInt(out, record.channel);
    PutInt(out, record.firstData);
    PutNumber(out, record.values.size());
    for (const float v : record.values) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        for (int i = 0; i < 4; ++i) out += static_cast<char>((bits >> (8 * i)) & 0xFF);
    }
    return out;
}

std::string DeleteRows(int first, int last)
{
    std::string out = Start(EditKind::DeleteRows);
    PutInt(out, first);
    PutInt(out, last);
    return out;
}

namespace {

void PutAscending(std::string& out, const std::vector<int>& numbers)
{
    PutNumber(out, numbers.size());
    int before = 0;
    for (const int k : numbers) {
        PutNumber(out, static_cast<uint64_t>(static_cast<int64_t>(k) - before));
        before = k;
    }
}

std::vector<int> Ascending(Reader& in, size_t bytes)
{
    const uint64_t n = in.Number();
    if (n > bytes) throw OperationError("more numbers than bytes");
    std::vector<int> numbers(n);
    int64_t k = 0;
    for (int& number : numbers) {
        k += static_cast<int64_t>(in.Number());
        if (k > INT32_MAX) throw OperationError("data number beyond 32 bits");
        number = static_cast<int>(k);
    }
    return numbers;
}

}  // namespace

std::string Spikes(int channel, const std::vector<int>& numbers)
{
    std::string out = Start(EditKind::Spikes);
    PutInt(out, channel);
    PutAscending(out, numbers);
    return out;
}

std::string RemoveListed(const std::vector<int>& numbers)
{
    std::string out = Start(EditKind::RemoveListed);
    PutAscending(out, numbers);
    return out;
}

EditKind KindOf(std::string_view op)
{
    if (op.empty() || static_cast<unsigned char>(op[0]) > static_cast<unsigned char>(EditKind::Spikes))
        throw OperationError("no operation");
    return static_cast<EditKind>(op[0]);
}

void Replay(TEditSession& session, std::string_view op)
{
    const EditKind kind = KindOf(op);
    Reader in(op.substr(1));
    switch (kind) {
    case EditKind::Typed: {
        const int c = in.Int(), k = in.Int();
        const std::string_view text = in.Text();
        in.End();
        session.Type(c, k, text);
        return;
    }
    case EditKind::Point: {
        const int c = in.Int(), k = in.Int();
        in.End();
        session.InterpolatePoint(c, k);
        return;
    }
    case EditKind::Rows: {
        const int c = in.Int(), before = in.Int(), after = in.Int();
        in.End();
        session.InterpolateRows(c, before, after);
        return;
    }
    case EditKind::Addition: {
        const int c = in.Int(), first = in.Int(), last = in.Int();
        const uint64_t automatic = in.Number();
        const std::string_view constant = in.Text();
        in.End();
        session.AddConstant(c, first, last, constant, automatic != 0);
        return;
    }
    case EditKind::Restore: {
        TUndoRecord record;
        record.channel = in.Int();
        record.firstData = in.Int();
        const uint64_t n = in.Number();
        if (n > op.size()) throw OperationError("more values than bytes");
        record.values.resize(n);
        for (float& v : record.values) v = in.Float();
        in.End();
        record.count = static_cast<int>(n);
        record.ready = true;
        if (!session.RestoreFrom(record)) throw OperationError("the values to restore do not fit the record");
        return;
    }
    case EditKind::DeleteRows: {
        const int first = in.Int(), last = in.Int();
        in.End();
        session.DeleteRows(first, last);
        return;
    }
    case EditKind::RemoveListed: {
        const std::vector<int> numbers = Ascending(in, op.size());
        in.End();
        session.RemoveListed(numbers);
        return;
    }
    case EditKind::Spikes: {
        const int c = in.Int();
        const std::vector<int> numbers = Ascending(in, op.size());
        in.End();
        session.RepairSpikes(c, numbers);
        return;
    }
    }
}

}  // namespace trevalon::op
