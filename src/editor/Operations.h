#pragma once
// A change as the user asked for it, in a few bytes: what the journal
// writes down and replays. The first byte is the kind's tag (see
// ChangeKinds.h); numbers follow as variable-length integers, texts with
// their length.
//
// An operation the session keeps is sealed: its tag byte has the high bit
// set and the digest of what the change wrote follows it (8 bytes). A
// sealed operation replays only when the change made again writes exactly
// that; one made by the encoders below is not sealed and replays as asked.

#include "editor/ChangeKinds.h"
#include "editor/EditorState.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TEditSession;

// An operation that cannot be read or made again; what() says why.
class OperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace op {

// Names the arithmetic of every correction and the layout of these bytes:
// raised whenever a kind writes anything else for the same operation, so
// that a journal of another arithmetic is never replayed as if it were
// this one's.
inline constexpr uint32_t kArithmeticVersion = 1;

std::string Typed(int channel, int k, std::string_view text);
std::string Point(int channel, int k);
std::string Rows(int channel, int before, int after);
std::string Addition(int channel, int first, int last, std::string_view constant, bool automatic);
// "戻す" with the values it wrote back.
std::string Revert(const TRevertBuffer& buffer);
std::string DeleteRows(int first, int last);
// The data numbers, ascending, as the differences between them.
std::string RemoveListed(const std::vector<int>& numbers, const TRunSettings& settings = {});
std::string Spikes(int channel, const std::vector<int>& numbers, const TSpikeSettings& settings = {});
std::string GapFill(int channel, const std::vector<TGapEnds>& gaps, int longest = 0);
// Several operations (none a group) as one.
std::string Group(std::string_view title, const std::vector<std::string>& members);

// Seals the operation with the digest of what its change wrote (sealed
// already: with this digest instead). Moves no byte to new memory when op
// has room for kSealBytes more, as the encoders' results have.
inline constexpr size_t kSealBytes = 8;
void Seal(std::string& op, uint64_t digest);

// The kind of an operation; throws OperationError for bytes that are none.
EditKind KindOf(std::string_view op);
// Its parameters in words ("定数=1.5 自動=いいえ"), as the kind's table row
// gives them; throws OperationError for bytes that are no operation.
std::string ParameterText(std::string_view op);
// Makes the change again. Throws OperationError for bytes that are no
// operation, for one the windows would not have made (a text a cell cannot
// hold, numbers outside the record, more of them than it holds), and for a
// sealed one whose change writes anything else than it did (nothing then
// changes); and what the session throws when it refuses it.
void Replay(TEditSession& session, std::string_view op);

}  // namespace op

}  // namespace trevalon
