/*
 * Tests what decides how many records may be worked on at once, and where their results are
 * written. The memory part follows one chain: free memory read from text, the size of a record,
 * the working space it needs, the number that fit together, and a gate that holds threads to a
 * budget. The path part plans outputs on real folders with symbolic and hard links, because a
 * clash has to be found by what a path leads to and not by how it is spelt.
 */
#include "recipe/BatchMemory.h"
#include "recipe/OutputPaths.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace trevalon {
namespace {

constexpr uint64_t MB = uint64_t{1} << 20;

TEST(BatchMemory, MemAvailableOfMeminfo)
{
    // The figure is in units of 1024 bytes, hence the shift by 10. Text without a usable figure
    // gives 0: the key must start its line, the unit must follow, and the result must fit 64 bits.
    const std::pair<std::string, uint64_t> cases[] = {
        {"MemTotal:       24680700 kB\nMemFree:        15383112 kB\nMemAvailable:   21181892 kB\n",
         uint64_t{21181892} << 10},
        {"MemAvailable: 1 kB", 1024},
        {"MemTotal: 5 kB\n", 0},
        {"XMemAvailable: 5 kB\n", 0},
        {"MemAvailable: many kB\n", 0},
        {"MemAvailable: 12\n", 0},
        {"MemAvailable: 99999999999999999999999 kB\n", 0},
        {"MemAvailable: 18014398509481984 kB\n", 0},  // 2^54 KiB: beyond 64 bits of bytes
        {"", 0},
    };
    for (const auto& [text, bytes] : cases) EXPECT_EQ(MemAvailableOf(text), bytes) << text;
    // This one asks the machine the test runs on, so nothing more exact than a positive figure can
    // be expected.
    EXPECT_GT(AvailableMemory(), 0u);
}

TEST(BatchMemory, RecordsInFlightFitTheirWorkingSpace)
{
    // Each size is a pair of bytes and number of data; r1g is large in bytes but has only 100
    // data.
    const TRecordSize r10{10 * MB, 100000}, r100{100 * MB, 1000000}, r1g{1024 * MB, 100};
    const uint64_t w10 = WorkingSpace(r10), w100 = WorkingSpace(r100), w1g = WorkingSpace(r1g);
    // Both figures at their maximum, so that sums or products in the estimate would wrap round to
    // something small if they were not guarded.
    const TRecordSize huge{UINT64_MAX, UINT64_MAX};
    struct Case {
        const char* name;
        std::vector<TRecordSize> records;
        uint64_t available;
        int jobs;
        int expected;
    };
    // The answer is the least of the jobs, the records and what fits in memory, but at least 1.
    // One byte under three times w100 therefore gives 2. With w1g + w10 available the two largest
    // records just fit and a third does not, so the answer is 2 although three small ones would
    // fit.
    const Case cases[] = {
        {"as many as the jobs when memory is plenty", {r100, r100, r100, r100}, 100 * w100, 3, 3},
        {"no more than fit", {r100, r100, r100, r100}, 3 * w100 + 1, 8, 3},
        {"one byte short of three", {r100, r100, r100, r100}, 3 * w100 - 1, 8, 2},
        {"the largest decide", {r10, r1g, r10, r10}, w1g + w10, 8, 2},
        {"never fewer than one", {r1g}, w1g / 2, 8, 1},
        {"no memory known", {r10}, 0, 8, 1},
        {"no more than the records", {r10, r10}, 100 * w10, 8, 2},
        {"no records", {}, 100 * w10, 8, 1},
        {"no jobs", {r10}, 100 * w10, 0, 1},
        {"sizes beyond any memory", {huge, huge}, UINT64_MAX, 8, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordsInFlight(c.records, c.available, c.jobs), c.expected) << c.name;
    // Lines cost beside bytes: a record of short lines needs more.
    EXPECT_GT(WorkingSpace({10 * MB, 5000000}), WorkingSpace({10 * MB, 100000}));
}

TEST(BatchMemory, RecordSizeCountsOrOverestimatesTheLines)
{
    test::TempDir dir;
    std::string small;
    for (int i = 0; i < 1000; ++i) small += "1,2\r\n";
    // Long lines first, short ones at the end: the densest piece decides.
    std::string uneven(std::string(100, 'x') + "\n");
    while (uneven.size() < (4u << 20)) uneven += std::string(100, 'x') + "\n";
    // A long line takes 101 bytes, 100 characters and the line feed. The loop stops at the first
    // size of 4 MiB or more, which is 41528 lines or 4194328 bytes.
    const size_t longLines = uneven.size() / 101;
    while (uneven.size() < (8u << 20)) uneven += "1\n";
    // The rest is filled with lines of 2 bytes, rounded up because the loop may pass 8 MiB by one
    // byte: 4194280 bytes give 2097140 lines, 2138668 in all.
    const size_t lines = longLines + ((8u << 20) - longLines * 101 + 1) / 2;
    const std::string fifo = dir.File("pipe.csv");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const TRecordSize s = RecordSizeOf(dir.Write("small.csv", small));
    EXPECT_EQ(s.bytes, small.size());
    EXPECT_EQ(s.data, 1000u);
    const TRecordSize u = RecordSizeOf(dir.Write("uneven.csv", uneven));
    EXPECT_EQ(u.bytes, uneven.size());
    // For a large file the count may be an estimate, but not one that is too low, since the memory
    // set aside depends on it. The upper bound takes the whole file as lines of 2 bytes.
    EXPECT_GE(u.data, lines);
    EXPECT_LE(u.data, uneven.size() / 2 + 1);
    // Nothing writes to the pipe, so opening it to read in the usual way would wait for ever; it
    // has to be recognised first and given size 0.
    EXPECT_EQ(RecordSizeOf(fifo).bytes, 0u);
    EXPECT_EQ(RecordSizeOf(dir.File("missing.csv")).data, 0u);
}

// Workers on one gate: what is held never passes the budget, except by a
// record alone that is larger than it.
TEST(BatchMemory, TheGateHoldsNoMoreThanTheBudget)
{
    constexpr uint64_t kBudget = 100;
    TMemoryGate gate(kBudget);
    std::atomic<uint64_t> held{0};
    std::atomic<int> inFlight{0};
    std::atomic<bool> over{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&, w] {
            // Seeded by the worker's index, so each thread asks for the same sizes in every run;
            // only their interleaving varies.
            std::mt19937 rng(static_cast<unsigned>(w));
            std::uniform_int_distribution<uint64_t> size(1, 60);
            for (int i = 0; i < 300; ++i) {
                // Happens at i = 0, 97, 194 and 291 in each worker.
                const uint64_t bytes = i % 97 == 0 ? 150 : size(rng);  // now and then one larger than the budget
                gate.Admit(bytes);
                // Counted after Admit and taken off before Release, so the test's own sum does not
                // exceed what the gate holds. Taking it off after Release would let a newly
                // admitted worker see both sizes and report an excess that never was.
                const uint64_t now = held += bytes;
                const int alone = ++inFlight;
                // Passing the budget is allowed to a record that is alone, such as one of 150
                // against 100.
                if (now > kBudget && alone > 1) over = true;
                std::this_thread::yield();
                --inFlight;
                held -= bytes;
                gate.Release(bytes);
            }
        });
    }
    for (std::thread& t : workers) t.join();
    EXPECT_FALSE(over);
    EXPECT_EQ(gate.Held(), 0u);
}

class OutputPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both in and other get an a.csv, so two inputs can collide in out under one name.
        for (const char* folder : {"in", "other", "out"}) ::mkdir(dir_.File(folder).c_str(), 0755);
        a_ = dir_.Write("in/a.csv", "a");
        b_ = dir_.Write("in/b.csv", "b");
        otherA_ = dir_.Write("other/a.csv", "a");
        out_ = dir_.File("out");
    }
    std::vector<std::string> Problems(const std::vector<std::string>& inputs, const std::string& dir,
                                      const std::vector<std::string>& companions = {})
    {
        return PlanOutputs(inputs, dir, companions).problems;
    }
    test::TempDir dir_;
    std::string a_, b_, otherA_, out_;
};

TEST_F(OutputPathsTest, EachRecordUnderItsOwnNameInTheFolder)
{
    // One input without an extension, which gets .csv in the output folder, and one that does not
    // exist, which the plan accepts all the same.
    const std::string data = dir_.Write("in/data", "d"), missing = dir_.File("in/missing.csv");
    const TOutputPlan plan = PlanOutputs(std::vector<std::string>{a_, b_, data, missing}, out_);
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(plan.Ok()) << plan.problems.front();
    EXPECT_EQ(plan.outputs,
              (std::vector<std::string>{out_ + "/a.csv", out_ + "/b.csv", out_ + "/data.csv", out_ + "/missing.csv"}));
    // A previous run's output is written over.
    dir_.Write("out/a.csv", "old");
    EXPECT_TRUE(PlanOutputs(std::vector<std::string>{a_}, out_).Ok());
}

TEST_F(OutputPathsTest, RefusesWhatCouldWriteOverAnInputOrAnotherOutput)
{
    // Three ways for different paths to lead to one place: a link to the input folder, an input
    // that is a link into another folder, and a hard link in out to the same file as in/b.csv.
    ASSERT_EQ(::symlink(dir_.File("in").c_str(), dir_.File("link-to-in").c_str()), 0);
    ASSERT_EQ(::symlink(otherA_.c_str(), dir_.File("in/linked.csv").c_str()), 0);
    ASSERT_EQ(::link(b_.c_str(), dir_.File("out/b.csv").c_str()), 0);
    const std::string data = dir_.Write("in/data", "d");
    const std::string c = dir_.Write("in/c.csv", "c"), cLog = dir_.Write("other/c.csv.log", "l");
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::string dir;
        std::vector<std::string> companions;
        std::string problem;
    };
    const std::string in = dir_.File("in");
    // The first cases reach one folder by its own name, by a path with "/./" and through a link,
    // and all must be refused. In the companion case the log of c.csv would be c.csv.log, just the
    // name under which the second input would be written.
    const Case cases[] = {
        {"the input's own folder", {a_}, in, {}, "出力先 " + in + " は入力 " + a_ + " のフォルダです"},
        {"the same folder named otherwise", {a_}, in + "/./", {}, "は入力 " + a_ + " のフォルダです"},
        {"the same folder through a link", {a_}, dir_.File("link-to-in"), {}, "のフォルダです"},
        {"the folder a linked input lies in", {dir_.File("in/linked.csv")}, dir_.File("other"), {}, "のフォルダです"},
        {"an output that is an input by a hard link", {b_}, out_, {},
         "出力 " + out_ + "/b.csv は入力 " + b_ + " そのものです"},
        {"two inputs of one name", {a_, otherA_}, out_, {}, "入力 " + a_ + " と " + otherA_ + " は出力先で同じ名前 a.csv になります"},
        {"one input twice", {a_, a_}, out_, {}, "同じ名前 a.csv"},
        {"a name the writer completes", {data, dir_.Write("other/data.csv", "d")}, out_, {}, "同じ名前 data.csv"},
        {"a companion of one, the record of another", {c, cLog}, out_, {".log"}, "同じ名前 c.csv.log"},
        {"a folder that is not there", {a_}, dir_.File("none"), {}, "出力先 " + dir_.File("none") + " を使えません：ファイルまたはフォルダがありません"},
        {"a file for a folder", {b_}, a_, {}, "出力先 " + a_ + " はフォルダではありません"},
        {"no name", {in + "/"}, out_, {}, "入力 " + in + "/ はファイルの名前で終わっていません"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const TOutputPlan plan = PlanOutputs(k.inputs, k.dir, k.companions);
        ASSERT_FALSE(plan.Ok());
        EXPECT_NE(plan.problems.front().find(k.problem), std::string::npos) << plan.problems.front();
        // A refused plan still holds one output for each input, left empty, so indexes match and
        // no path can be used by mistake.
        EXPECT_EQ(plan.outputs, std::vector<std::string>(k.inputs.size()));
    }
    // The suffix itself is no problem; the clash above needs the second input.
    EXPECT_TRUE(PlanOutputs(std::vector<std::string>{c}, out_, std::vector<std::string>{".log"}).Ok());
}

TEST_F(OutputPathsTest, RefusesAFolderThatCannotBeWritten)
{
    // Root is not held back by the permission bits, so the folder would count as writable.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
    ::chmod(out_.c_str(), 0555);
    // The plan is made while the folder is read-only. The mode is put back before the assertions,
    // as a failing ASSERT leaves the test at once.
    const std::vector<std::string> problems = Problems({a_}, out_);
    ::chmod(out_.c_str(), 0755);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("出力先 " + out_ + " に書き込めません：アクセス権がありません"), std::string::npos)
        << problems[0];
}

}  // namespace
}  // namespace trevalon
