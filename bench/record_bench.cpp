// Reading, holding, correcting and saving large records, with the figures
// the reader and the save are held to.
//
//   record_bench [FILE]          everything below on FILE (generated as
//                                100 channels x 1,000,000 data when missing)
//   record_bench read FILE [N]   ReadRecord against `wc -l` on the same file,
//                                N pairs in alternating order, median of the
//                                paired ratios; peak memory of a fresh reader
//   record_bench edits FILE      single-value writes and repeated corrections
//   record_bench write FILE      WriteRecord against `cp` + `sync`
//   record_bench hostile DIR     peak memory / file size of hostile files
//   record_bench kill FILE [N]   N saves over a good file, each killed at a
//                                random moment: what is left
//   record_bench memory FILE     (used by the others) one read in this
//                                process: prints the growth of its peak RSS
#include "Paired.h"
#include "RecordGenerator.h"

#include "data/Numbers.h"
#include "data/Record.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace trevalon;
using Clock = std::chrono::steady_clock;
using trevalon::bench::Median;
using trevalon::bench::Seconds;
namespace fs = std::filesystem;

// Times loading, changing and saving a record and weighs the memory of a load. main picks one mode
// by the first argument, and the benches hand each other nothing but the file on disk. The read,
// edit and write benches run two sides in each round and swap which goes first, so drift in the
// machine does not favour one side. A peak of memory cannot be lowered again within a process, so
// MeasureRead starts this same program in its memory mode, where MemoryChild prints the figures
// that MeasureRead parses from a temporary file.
extern char** environ;

namespace {

// Runs a program with its output to /dev/null (or to out) and waits for it.
int Run(const std::vector<std::string>& args, const std::string& out = "/dev/null")
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; the child shares this process's standard error, so its
    // error messages still show.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    // The pointers lead into args, which outlives the call; the list must end with a null pointer.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Names without a slash, such as wc or cmp, are looked up in PATH. The error comes back as the
    // result, not in errno.
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal gives -1, the same as one that could not be started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The kernel's link names the running binary whatever the working directory or the way it was
// called, so MeasureRead starts the same build.
std::string Self()
{
    return fs::read_symlink("/proc/self/exe").string();
}

// Gives the number behind key: atol skips the blanks after it and stops at the unit. The result is
// -1 when no line starts with key.
long StatusKiB(const char* key)
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
    }
    return -1;
}

// One read in a fresh process: the growth of its peak RSS while reading,
// the whole peak, and the outcome.
struct Memory {
    // Both in bytes; they stay 0 when the child printed no figures.
    double growth = 0, peak = 0;
    std::string outcome;
};

Memory MeasureRead(const std::string& file)
{
    // The process id in the name keeps two benches running at once from overwriting each other's
    // result.
    const std::string out = fs::temp_directory_path() / ("record_bench_memory_" + std::to_string(getpid()));
    Run({Self(), "memory", file}, out);
    std::ifstream in(out);
    Memory m;
    in >> m.growth >> m.peak;
    // The first getline only takes the rest of the line the two numbers stand on; the second gets
    // the outcome.
    std::getline(in, m.outcome);
    std::getline(in, m.outcome);
    fs::remove(out);
    return m;
}

// Standard output is the interface to MeasureRead: two numbers on one line, the outcome on the
// next, so nothing else may be printed here. A refused record is a result like another and also
// returns 0.
int MemoryChild(const std::string& file)
{
    // Taken before the read, so that what the program occupies by itself is not counted as growth.
    const long before = StatusKiB("VmRSS:");
    std::string outcome;
    TMeasureSet set;
    try {
        ReadRecord(file, set);
        outcome = std::to_string(set.ChannelCount()) + " channels x " + std::to_string(set.DataCount()) + " data";
    } catch (const RecordError& e) {
        outcome = std::string("refused: ") + e.what();
    }
    // VmHWM is the highest resident size since the process began, so memory the read has already
    // given back still counts.
    const long peak = StatusKiB("VmHWM:");
    // The status file counts in units of 1024 bytes: 4,000 before and a peak of 104,000 print as
    // 102400000 and 106496000.
    std::printf("%.0f %.0f\n%s\n", (peak - before) * 1024.0, peak * 1024.0, outcome.c_str());
    return 0;
}

// An existing file is used as it is, whatever its size; channels and data count only when one has
// to be generated.
void EnsureRecord(const std::string& file, int channels = 100, int data = 1000000)
{
    if (fs::exists(file)) return;
    if (fs::path(file).has_parent_path()) fs::create_directories(fs::path(file).parent_path());
    std::printf("generating %s ...\n", file.c_str());
    gen::Options o;
    o.channels = channels;
    o.data = data;
    gen::WriteRecordFile(file, o);
}

double Size(const std::string& file) { return static_cast<double>(fs::file_size(file)); }

void ReadBench(const std::string& file, int pairs)
{
    const double size = Size(file);
    std::printf("== reading %s (%.1f MB)\n", file.c_str(), size / 1e6);
    const std::vector<std::string> wc = {"wc", "-l", file};
    Run(wc);  // into the page cache
    std::vector<double> ratios, reads, wcs;
    int channels = 0, data = 0;
    for (int i = 0; i < pairs; ++i) {
        double read = 0, count = 0;
        for (int half = 0; half < 2; ++half) {
            // Round 0 reads the record first and then counts lines, round 1 the other way about,
            // and so on.
            const bool readNow = (half == 0) == (i % 2 == 0);
            const auto t = Clock::now();
            if (readNow) {
                TMeasureSet set;
                ReadRecord(file, set);
                // Taken while set still exists, so the time to release the record is not included.
                read = Seconds(t);
                channels = set.ChannelCount();
                data = set.DataCount();
            } else {
                // The time includes starting the process and waiting for its end.
                Run(wc);
                count = Seconds(t);
            }
        }
        // A slow spell that hits both halves of a pair largely cancels out here. The median of
        // these ratios need not equal the quotient of the two medians printed above it.
        ratios.push_back(read / count);
        reads.push_back(read);
        wcs.push_back(count);
    }
    std::printf("ReadRecord   %.3f s (median of %d; %d channels x %d data)\n", Median(reads), pairs, channels, data);
    std::printf("wc -l        %.3f s\n", Median(wcs));
    std::printf("ratio        ReadRecord / wc -l = %.2f   (median of %d paired ratios, order alternating)\n",
                Median(ratios), pairs);
    // This process has already held the record in the loop above, so its own peak would hide the
    // growth.
    const Memory m = MeasureRead(file);
    std::printf("memory       peak RSS grows %.1f MB while reading = %.3f x file (whole process %.1f MB = %.3f x)\n",
                m.growth / 1e6, m.growth / size, m.peak / 1e6, m.peak / size);
}

void AccessBench(const std::string& file)
{
    TMeasureSet set;
    ReadRecord(file, set);
    std::printf("== access on %s\n", file.c_str());
    // The first, a middle and the last channel: 1, 50 and 100 of 100.
    for (int channel : {1, (set.ChannelCount() + 1) / 2, set.ChannelCount()}) {
        // bytes and sum are printed below, so the compiler cannot drop the loops as having no
        // effect.
        size_t bytes = 0;
        auto t = Clock::now();
        for (int k = 1; k <= set.DataCount(); ++k) bytes += set.ValueText(channel, k).size();
        const double text = Seconds(t);
        float sum = 0;
        t = Clock::now();
        // Fetches each text again before converting it, so the second figure contains the work of
        // the first.
        for (int k = 1; k <= set.DataCount(); ++k) sum += static_cast<float>(StrictNumber(set.ValueText(channel, k)));
        std::printf("channel %3d  every value as text %.3f s, as float %.3f s   [%zu %g]\n", channel, text,
                    Seconds(t), bytes, static_cast<double>(sum));
    }
}

void EditBench(const std::string& file)
{
    TMeasureSet set;
    ReadRecord(file, set);
    std::printf("== edits on %s (%d channels x %d data)\n", file.c_str(), set.ChannelCount(), set.DataCount());
    constexpr int kWrites = 100000;
    std::vector<std::string> texts;
    char text[32];
    for (int i = 0; i < kWrites; ++i) {
        // The texts run through 977 values from 0.0000 to 361.1200 and then repeat, which gives
        // lengths of 6 to 8 characters.
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(i % 977) * 0.37);
        texts.emplace_back(text);
    }
    // 100,000 single values of one channel over consecutive data, as a
    // correction writes them, against reading the same values; pairs in
    // alternating order, each on data not written before.
    std::vector<double> writes, reads, ratios;
    size_t bytes = 0;
    // Each round needs 100,000 data of its own: a record of 1,000,000 gets all 7 rounds, one of
    // 250,000 gets 2.
    for (int i = 0; i < 7 && (i + 1) * kWrites <= set.DataCount(); ++i) {
        const int first = i * kWrites + 1;
        // Spreads the rounds over the record: with 100 channels they take 1, 38, 75, 12, 49, 86
        // and 23.
        const int channel = 1 + (i * 37) % set.ChannelCount();
        double write = 0, read = 0;
        for (int half = 0; half < 2; ++half) {
            const auto t = Clock::now();
            // In even rounds the read meets the values just written, in odd rounds the values as
            // they were loaded.
            if ((half == 0) == (i % 2 == 0)) {
                for (int j = 0; j < kWrites; ++j) set.SetValueText(channel, first + j, texts[static_cast<size_t>(j)]);
                write = Seconds(t);
            } else {
                for (int j = 0; j < kWrites; ++j) bytes += set.ValueText(channel, first + j).size();
                read = Seconds(t);
            }
        }
        writes.push_back(write);
        reads.push_back(read);
        ratios.push_back(write / read);
    }
    std::printf("SetValueText 100,000 values of one channel: %.1f ms; reading them %.1f ms; write / read = %.2f "
                "(median of %zu pairs) [%zu]\n",
                Median(writes) * 1e3, Median(reads) * 1e3, Median(ratios), ratios.size(), bytes);
    // A fixed seed, so that every run on records of the same size writes to the same places.
    std::mt19937 rng(5);
    auto t = Clock::now();
    for (int j = 0; j < kWrites; ++j) {
        const int c = 1 + static_cast<int>(rng() % static_cast<unsigned>(set.ChannelCount()));
        const int k = 1 + static_cast<int>(rng() % static_cast<unsigned>(set.DataCount()));
        set.SetValueText(c, k, texts[static_cast<size_t>(j)]);
    }
    std::printf("SetValueText 100,000 values at random places: %.1f ms\n", Seconds(t) * 1e3);
    // The same 10,000 data corrected again and again, one value at a time,
    // on every channel, with texts of changing length.
    const size_t settled = set.Rows().HeldBytes();
    size_t count = 0;
    size_t most = settled;
    t = Clock::now();
    for (int pass = 0; pass < 10; ++pass) {
        // Data 1000 to 10999, fewer in a short record. With 100 channels the ten passes make
        // 10,000,000 writes.
        for (int k = 1000; k < 11000 && k <= set.DataCount(); ++k) {
            for (int c = 1; c <= set.ChannelCount(); ++c) {
                // Passes 0, 3, 6 and 9 take their texts from another part of the list than the
                // rest. Channel 1 gets 37.3700 in pass 0 and the shorter 2.9600 in pass 1, so the
                // new text does not always have the length of the old one.
                set.SetValueText(c, k, texts[static_cast<size_t>((pass % 3 == 0 ? 100 : 7) + c)]);
                ++count;
            }
        }
        // Looked at once per pass, so a rise and fall within a pass does not show.
        most = std::max(most, set.Rows().HeldBytes());
    }
    std::printf("repeated corrections: %zu writes in %.2f s (%.0f ns each); held memory at most %.1f MB "
                "(%.1f MB before; file %.1f MB)\n",
                count, Seconds(t), Seconds(t) / static_cast<double>(count) * 1e9, static_cast<double>(most) / 1e6,
                static_cast<double>(settled) / 1e6, Size(file) / 1e6);
}

// cmp ends with 0 only for equal contents. A difference, a missing file and a failure to run cmp
// all give false, which KillBench relies on to count a vanished target as corrupt.
bool SameBytes(const std::string& a, const std::string& b)
{
    return Run({"cmp", "-s", a, b}) == 0;
}

void WriteBench(const std::string& file)
{
    TMeasureSet set;
    ReadRecord(file, set);
    const double mb = Size(file) / 1e6;
    // Beside the input, so that the save and the copy both go to the directory the record came
    // from.
    const std::string out = fs::path(file).parent_path() / "written.csv";
    std::vector<double> ratios;
    for (int i = 0; i < 3; ++i) {
        double write = 0, copy = 0;
        for (int half = 0; half < 2; ++half) {
            const auto t = Clock::now();
            if ((half == 0) == (i % 2 == 0)) {
                WriteRecord(out, set);
                write = Seconds(t);
            } else {
                // cp may return while the data is still in the page cache; sync on the copy waits
                // until it is written out, and that wait belongs to the time.
                Run({"sh", "-c", "cp '" + file + "' '" + out + ".cp' && sync '" + out + ".cp'"});
                copy = Seconds(t);
            }
        }
        std::printf("WriteRecord %.3f s (%.0f MB/s), cp + sync %.3f s\n", write, mb / write, copy);
        ratios.push_back(write / copy);
    }
    std::printf("ratio        WriteRecord / (cp + sync) = %.2f (median of 3 paired ratios)\n", Median(ratios));
    // set was not changed since it was read, so the saved file should repeat the input exactly.
    std::printf("round trip   %s\n", SameBytes(file, out) ? "byte for byte identical" : "DIFFERS");
    fs::remove(out);
    fs::remove(out + ".cp");
}

// The stream is closed on return, so the caller can take the size of the file at once. Binary mode
// keeps the line ends as fill wrote them.
void WriteFile(const std::string& path, auto&& fill)
{
    std::ofstream out(path, std::ios::binary);
    fill(out);
}

void Repeat(std::ostream& out, const std::string& piece, size_t times)
{
    std::string chunk;
    for (size_t i = 0; i < 4096 && i < times; ++i) chunk += piece;
    // Joining up to 4,096 pieces saves a stream call for each. For 10,000 pieces two chunks go out
    // and the last 1,808 singly; for none the loop does not start.
    const size_t per = std::min<size_t>(4096, times);
    for (size_t done = 0; done < times; done += per) {
        if (times - done < per) {
            for (size_t i = done; i < times; ++i) out << piece;
            break;
        }
        out << chunk;
    }
}

void HostileBench(const std::string& dir)
{
    fs::create_directories(dir);
    std::string wide;
    // 100 fields of 19 letters and 99 commas are 1,999 bytes, or 2,001 with the line end.
    for (int c = 1; c <= 100; ++c) wide += (c > 1 ? "," : "") + std::string(19, static_cast<char>('a' + c % 26));
    std::string head;
    for (int line = 0; line < 4; ++line) {
        for (int c = 1; c <= 100; ++c) head += (c > 1 ? "," : "") + std::to_string(c);
        head += "\r\n";
    }
    const size_t mib64 = size_t{64} << 20;
    const struct {
        const char* name;
        std::function<void(std::ostream&)> fill;
    } cases[] = {
        {"1. 100 channels, a 2,000-byte line, 1,000,000 empty lines",
         [&](std::ostream& o) { o << head << wide << "\r\n"; Repeat(o, "\n", 1000000); }},
        {"1b. the same with 1,000,000 alternating short lines",
         [&](std::ostream& o) { o << head << wide << "\r\n"; Repeat(o, "1\n2,x\n", 500000); }},
        {"2. line 2 of 30,000,000 commas",
         [&](std::ostream& o) { o << "1,2,3\n"; Repeat(o, ",", 30000000); o << "\nx\nu\n1,2,3\n"; }},
        {"2b. line 1 of 30,000,000 commas", [&](std::ostream& o) { Repeat(o, ",", 30000000); o << "\na\nb\nc\n"; }},
        {"2c. 300 MB of commas", [&](std::ostream& o) { Repeat(o, ",", 300000000); }},
        {"3. 64 MiB of header bytes up to the first block boundary, then 1,000,000 short lines",
         [&](std::ostream& o) {
             // The first four lines come to 2 + (64 MiB - 8) + 5 bytes, one short of 64 MiB. The
             // first 5 is therefore the last byte of that block and its line end the first byte of
             // the next; changing any of these pieces moves the boundary.
             o << "1\n";
             Repeat(o, "n", mib64 - 8);
             o << "\n3\n4\n";
             Repeat(o, "5\n", 1000000);
         }},
        {"3b. the same with 300 MB of header bytes",
         [&](std::ostream& o) {
             o << "1\n";
             Repeat(o, "n", 300000000 - 8);
             o << "\n3\n4\n";
             Repeat(o, "5\n", 1000000);
         }},
    };
    std::printf("== hostile files: growth of the peak RSS while reading / file size (target <= 1.3 + a few MB)\n");
    int n = 0;
    for (const auto& c : cases) {
        // Numbered by position, not by label: case 1b is hostile-2 and case 3b is hostile-7.
        const std::string file = dir + "/hostile-" + std::to_string(++n) + ".csv";
        WriteFile(file, c.fill);
        const double size = Size(file);
        const Memory m = MeasureRead(file);
        // The excess is also given in MB because fixed costs dominate the ratio of a small file.
        // Growth of 60 MB on a 40 MB file prints as 1.50 x and +8.0 MB.
        std::printf("%s\n   %.1f MB file, peak RSS +%.1f MB = %.2f x (+%.1f MB over 1.3 x); %s\n", c.name, size / 1e6,
                    m.growth / 1e6, m.growth / size, (m.growth - 1.3 * size) / 1e6, m.outcome.substr(0, 160).c_str());
        fs::remove(file);
    }
}

void KillBench(const std::string& file, int kills)
{
    TMeasureSet set;
    ReadRecord(file, set);
    const std::string dir = fs::path(file).parent_path() / "kill-test";
    // Whatever a directory of this name beside the record holds is deleted, here and again at the
    // end.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // What a finished save looks like; after each kill the target must equal either this file or
    // old.ref.
    const std::string fresh = dir + "/new.ref";
    WriteRecord(fresh, set);
    const std::string target = dir + "/record.csv";
    TMeasureSet old;
    ReadRecord(file, old);
    old.SetValueText(1, 1, "old");  // a good file that differs from the new one
    const std::string oldRef = dir + "/old.ref";
    WriteRecord(oldRef, old);
    fs::copy_file(oldRef, target);
    // One undisturbed save over an existing file sets the span over which the kills are spread.
    auto t = Clock::now();
    WriteRecord(target, set);
    const double saveTime = Seconds(t);
    std::printf("== kill test: %d saves of %.0f MB over a good file (a save takes %.2f s), each killed at random\n",
                kills, Size(fresh) / 1e6, saveTime);
    std::mt19937 rng(9);
    int intact = 0, complete = 0, corrupt = 0, leftBehind = 0;
    for (int i = 0; i < kills; ++i) {
        fs::copy_file(oldRef, target, fs::copy_options::overwrite_existing);
        // The child inherits the loaded record, so its time goes into saving and not into reading.
        const pid_t pid = fork();
        if (pid == 0) {
            WriteRecord(target, set);
            // Leaves without flushing the output buffers inherited from the parent, whose pending
            // text would otherwise be printed twice.
            _exit(0);
        }
        // From 0 to just under 1.1 times a save: with 0.5 s and a draw of 500 the wait is 0.275 s.
        // The part beyond 1 lets some saves finish.
        std::this_thread::sleep_for(std::chrono::duration<double>(saveTime * 1.1 * (rng() % 1000) / 1000.0));
        // A child that has already finished keeps its process id until waitpid, so the signal
        // cannot reach another process.
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (SameBytes(target, oldRef)) {
            ++intact;
        } else if (SameBytes(target, fresh)) {
            ++complete;
        } else {
            ++corrupt;
        }
        // Anything besides the three known files was left by the killed save. It is removed so
        // that the next round does not count it again.
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "record.csv" && name != "new.ref" && name != "old.ref") {
                ++leftBehind;
                fs::remove(entry.path());
            }
        }
    }
    std::printf("old intact %d, new complete %d, corrupt %d, files left behind %d\n", intact, complete, corrupt,
                leftBehind);
    fs::remove_all(dir);
}

}  // namespace

int main(int argc, char* argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string arg = argc > 2 ? argv[2] : "";
    try {
        // Comes first and returns at once, because MeasureRead expects nothing but MemoryChild's
        // lines on standard output.
        if (mode == "memory") return MemoryChild(arg);
        if (mode == "read") {
            ReadBench(arg, argc > 3 ? std::atoi(argv[3]) : 11);
        } else if (mode == "edits") {
            EditBench(arg);
        } else if (mode == "write") {
            WriteBench(arg);
        } else if (mode == "hostile") {
            HostileBench(arg);
        } else if (mode == "kill") {
            KillBench(arg, argc > 3 ? std::atoi(argv[3]) : 20);
        } else {
            // A first argument that names no mode is taken as the record's file.
            const std::string file = mode.empty() ? "bench/data/big-100x1M.csv" : mode;
            EnsureRecord(file);
            ReadBench(file, 11);
            AccessBench(file);
            // Changes only its own copy in memory, so WriteBench below still compares against the
            // file as it was.
            EditBench(file);
            WriteBench(file);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "record_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
