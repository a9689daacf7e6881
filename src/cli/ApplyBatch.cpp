/*
 * Runs one recipe over many records on threads that share an index counter, a memory gate and a
 * vector of results. Each worker in RunBatch takes the next index, waits for the gate to admit
 * that record's working space and calls ApplyToRecord, which turns exceptions from the work into a
 * status and a reason. Results go to the slot of their input, so the order of finishing does not
 * show in what is returned. One mutex covers both the finished count and the caller's callback.
 */
#include "ApplyBatch.h"

#include "ApplyRecordFiles.h"

#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "recipe/BatchMemory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

namespace trevalon::cli {

namespace {

namespace text {
const char* const kNoMemory = "メモリが足りません．";
const char* const kUnknown = "思いがけない問題で止まりました．";
}  // namespace text

// Holds a record's working space while it lives.
class Admission {
public:
    Admission(TMemoryGate* gate, uint64_t bytes) : gate_(gate), bytes_(bytes)
    {
        // A null gate stands for no bound; the destructor makes the same test, so Admit and
        // Release stay paired.
        if (gate_) gate_->Admit(bytes_);
    }
    ~Admission()
    {
        if (gate_) gate_->Release(bytes_);
    }
    // A copy would release the same bytes a second time.
    Admission(const Admission&) = delete;
    Admission& operator=(const Admission&) = delete;

private:
    TMemoryGate* gate_;
    uint64_t bytes_;
};

}  // namespace

TBatchRecord ApplyToRecord(const TRecipe& recipe, const std::string& recipeName, const std::string& input,
                           const std::string& output, bool dryRun)
{
    const auto start = std::chrono::steady_clock::now();
    TBatchRecord out;
    out.input = input;
    out.output = output;
    // The reason is taken by value because a refusal's text comes out of the report emptied here.
    // Emptying it keeps a record that failed during writing, after its rules had run, out of the
    // totals.
    const auto fail = [&](TBatchRecord::Status status, std::string reason) {
        out.status = status;
        out.reason = std::move(reason);
        out.report = {};
    };
    // An exception that left a helper thread's function would end the whole process, so each kind
    // becomes a status here.
    try {
        TMeasureSet data;
        TEditSession session(data);
        const TFileFacts original = ReadBatchRecord(input, session);
        out.report = ApplyRecipe(session, recipe, recipeName);
        if (!out.report.Ok()) {
            fail(TBatchRecord::Status::Refused, out.report.refusal);
        } else if (!dryRun) {
            WriteBatchRecord(session, original, output);
        }
    } catch (const RecordError& e) {
        fail(TBatchRecord::Status::Failed, e.what());
    } catch (const std::bad_alloc&) {
        fail(TBatchRecord::Status::Failed, text::kNoMemory);
    } catch (const std::exception& e) {
        fail(TBatchRecord::Status::Failed, e.what());
    } catch (...) {
        fail(TBatchRecord::Status::Failed, text::kUnknown);
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return out;
}

std::vector<TBatchRecord> RunBatch(const TRecipe& recipe, const std::string& recipeName,
                                   const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                                   const TBatchOptions& options, const BatchFinished& finished)
{
    const int total = static_cast<int>(inputs.size());
    // Sized once and not grown afterwards, so workers can write their own slots through references
    // without a lock.
    std::vector<TBatchRecord> results(inputs.size());
    // A record starts when its working space fits beside those in flight:
    // small ones go on while a large one waits for room.
    const int workers = std::clamp(options.jobs, 1, std::max(total, 1));
    TMemoryGate gate(options.memory);
    const auto begun = std::chrono::steady_clock::now();
    std::atomic<int> next{0};
    std::mutex told;
    int done = 0;
    const auto work = [&] {
        for (int i; (i = next.fetch_add(1)) < total;) {
            const size_t at = static_cast<size_t>(i);
            TBatchRecord& r = results[at];
            {
                // The inner block ends the admission before the lock is taken, so a slow callback
                // holds no working space.
                const Admission admitted(options.memory > 0 ? &gate : nullptr, WorkingSpace(RecordSizeOf(inputs[at])));
                r = ApplyToRecord(recipe, recipeName, inputs[at], outputs[at], options.dryRun);
                r.ended = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
                // Counted back from the end, so the wait at the gate is left out.
                r.started = r.ended - r.seconds;
            }
            const std::lock_guard lock(told);
            ++done;
            try {
                if (finished) finished(r, done, total);
            } catch (...) {
                // What is told of one record stops no other.
            }
        }
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread is a worker too; one job makes no thread.
    for (int t = 1; t < workers; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::exception&) {
            break;  // the threads there are do the rest
        }
    }
    work();
    for (std::thread& h : helpers) h.join();
    return results;
}

}  // namespace trevalon::cli
