#pragma once
// A recipe applied to many records at once: each read, corrected and
// written on one of -j workers, a record starting only when its working
// space fits in the memory beside those of the records in flight (else its
// worker waits). One record's trouble is its own: the others go on.

#include "recipe/Apply.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace trevalon::cli {

struct TBatchRecord {
    enum class Status {
        Done,     // corrected (and written, unless a dry run)
        Refused,  // the recipe cannot be applied to it: nothing written
        Failed,   // it could not be read or written
    };
    std::string input;
    std::string output;  // where it is written
    Status status = Status::Done;
    TApplyReport report;  // what the rules did (Done)
    std::string reason;   // Refused, Failed: why, in Japanese
    double seconds = 0;   // reading to writing
    // In a batch: when it started and ended, in seconds from the batch's
    // start (its working space held all the while).
    double started = 0, ended = 0;
};

struct TBatchOptions {
    int jobs = 1;         // records in flight at the most
    bool dryRun = false;  // read and correct, write nothing
    uint64_t memory = 0;  // bytes the records in flight may take together; 0: not bounded
};

// Called as each record finishes, on the worker that did it, one call at
// a time, with how many have finished.
using BatchFinished = std::function<void(const TBatchRecord& record, int finished, int total)>;

// The recipe (named recipeName in each record's history) applied to every
// input, written to the output beside it in outputs. Results in the
// inputs' order.
std::vector<TBatchRecord> RunBatch(const TRecipe& recipe, const std::string& recipeName,
                                   const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                   const TBatchOptions& options, const BatchFinished& finished = {});

// One record: read, the recipe applied, written unless dryRun.
TBatchRecord ApplyToRecord(const TRecipe& recipe, const std::string& recipeName, const std::string& input,
                           const std::string& output, bool dryRun);

}  // namespace trevalon::cli
