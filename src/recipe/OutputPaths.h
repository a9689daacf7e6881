#pragma once
// Where a batch writes: each record into one output folder under its own
// name (as the record writer names it: ".csv" added to a name without a
// full stop), with its companion files beside it. A batch that could write
// over one of its inputs, or two outputs over each other, is refused
// before any work.

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace trevalon {

struct TOutputPlan {
    // Per input, the record's output path (empty when refused).
    std::vector<std::string> outputs;
    // Japanese, one per problem; the batch is refused when there is any.
    std::vector<std::string> problems;
    bool Ok() const { return problems.empty(); }
};

// The outputs of inputs in folder dir. companions are the suffixes of
// the files written beside each output ("." + suffix … as the caller
// names them: output + companion). Refused: a folder that is not there,
// is no folder or cannot be written; dir being an input's own folder
// (the folder it is named in, or the one its links lead to); an output
// or companion that is an input (a link to it); two inputs whose outputs
// or companions share a name. Inputs that cannot be looked at are not
// refused here: reading them will say why.
TOutputPlan PlanOutputs(std::span<const std::string> inputs, const std::string& dir,
                        std::span<const std::string> companions = {});
// The same with the companions' paths made from each output's path
// (NAME.修正記録.csv beside NAME.csv).
using CompanionPaths = std::function<std::vector<std::string>(const std::string& output)>;
TOutputPlan PlanOutputs(std::span<const std::string> inputs, const std::string& dir, const CompanionPaths& companions);

}  // namespace trevalon
