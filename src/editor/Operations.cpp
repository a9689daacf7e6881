/*
 * Reads the frame of an operation, a tag byte and perhaps a digest, and hands the rest to the
 * functions of its kind. KindOf, ParameterText and Replay start at Open, which leaves the reader
 * at the first parameter. Seal adds or replaces the digest that Replay tells the session to
 * expect.
 */
#include "Operations.h"

#include "editor/EditSession.h"
#include "editor/OpBytes.h"

namespace trevalon::op {

namespace {

constexpr unsigned char kSealed = 0x80;

// The kind and the reader past its tag (and digest).
const TKindInfo& Open(std::string_view op, Reader& in)
{
    if (op.empty()) throw OperationError("変更の操作ではありません");
    const auto first = static_cast<unsigned char>(op[0]);
    const TKindInfo* kind = KindOfTag(first & ~kSealed);
    if (!kind) throw OperationError("変更の操作ではありません");
    in = Reader(op.substr(1));
    if (first & kSealed) in.SetDigest(in.Bits(kSealBytes));
    return *kind;
}

}  // namespace

void Seal(std::string& op, uint64_t digest)
{
    Reader in{{}};
    Open(op, in);  // an operation, or OperationError
    // A sealed operation already has these bytes, so sealing again overwrites them and the length
    // stays.
    if (!in.Digest()) op.insert(1, kSealBytes, '\0');
    op[0] = static_cast<char>(static_cast<unsigned char>(op[0]) | kSealed);
    for (size_t i = 0; i < kSealBytes; ++i) op[1 + i] = static_cast<char>((digest >> (8 * i)) & 0xFF);
}

EditKind KindOf(std::string_view op)
{
    Reader in{{}};
    return Open(op, in).kind;
}

std::string ParameterText(std::string_view op)
{
    Reader in{{}};
    const TKindInfo& kind = Open(op, in);
    return kind.parameters(in);
}

void Replay(TEditSession& session, std::string_view op)
{
    Reader in{{}};
    const TKindInfo& kind = Open(op, in);
    // Whatever happens, no expectation outlives this operation.
    struct Expectation {
        TEditSession& session;
        ~Expectation() { session.ForgetExpectedDigest(); }
    } expectation{session};
    if (in.Digest()) session.ExpectDigest(*in.Digest());
    kind.replay(session, in);
    // An expectation still pending here means that the replay gave the session no change to
    // compare, which counts as a failure.
    if (session.ExpectingDigest()) throw OperationError("やり直した変更が，記録されたときと違って何も変えません");
}

}  // namespace trevalon::op
