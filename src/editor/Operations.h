#pragma once
// A change as the user asked for it, in a few bytes: what the journal
// writes down and replays. The first byte is the kind; numbers follow as
// variable-length integers, texts with their length.

#include "editor/EditorState.h"
#include "editor/History.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

class TEditSession;

// An operation that cannot be read or made again.
class OperationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace op {
std::string Typed(int channel, int k, std::string_view text);
std::string Point(int channel, int k);
std::string Rows(int channel, int before, int after);
std::string Addition(int channel, int first, int last, std::string_view constant, bool automatic);
// "戻す" with the values of the record it wrote back.
std::string Restore(const TUndoRecord& record);
std::string DeleteRows(int first, int last);
// The data numbers, ascending, as the differences between them.
std::string RemoveListed(const std::vector<int>& numbers);
std::string Spikes(int channel, const std::vector<int>& numbers);

// The kind of an operation.
EditKind KindOf(std::string_view op);
// Makes the change again; throws OperationError for bytes that are no
// operation, and what the session throws when it refuses it.
void Replay(TEditSession& session, std::string_view op);
}  // namespace op

}  // namespace trevalon
