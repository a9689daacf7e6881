// The check on correction records it did not write: arbitrary bytes, or a
// good record changed at the places the input names. It never crashes or
// hangs, never writes, and exits with 0, 1 or 2; a good record unchanged
// gives 0.
#include "cli/Commands.h"

#include "FuzzCheck.h"
#include "data/CorrectionRecord.h"
#include "data/Record.h"
#include "data/Sha256.h"
#include "editor/EditSession.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace trevalon;

namespace {

// Setup makes an original record, an edited copy and the correction record between them once per
// process, and later inputs reuse them. Each input then overwrites the correction record file,
// runs cli::Verify on the three files, and checks the exit code and the number of files left.
struct Files {
    std::string dir, original, saved, record;
    std::string good;  // the correction record of saved
};

void Write(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

TFileFacts Facts(const std::string& path)
{
    TFileFacts f;
    f.path = path;
    int err = 0;
    Sha256OfFile(path, f.sha256, f.size, err);
    return f;
}

const Files& Setup()
{
    static const Files files = [] {
        Files f;
        // The process id in the name keeps fuzzers running side by side out of each other's files.
        f.dir = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") + std::string("/trevalon-record-fuzz-") +
                std::to_string(::getpid());
        std::filesystem::create_directories(f.dir);
        f.original = f.dir + "/original.csv";
        f.saved = f.dir + "/saved.csv";
        f.record = f.dir + "/record.csv";
        std::string text = "1,2,3\r\nA,B,C\r\nx,y,z\r\nu,v,w\r\n";
        // Data 5 has its first field alone, and the others end in a text with an unclosed quote,
        // as in 1.5,2,"q1 for k = 1.
        for (int k = 1; k <= 14; ++k)
            text += k == 5 ? "5\r\n" : std::to_string(k) + ".5," + std::to_string(k * 2) + ",\"q" + std::to_string(k) + "\r\n";
        Write(f.original, text);
        TMeasureSet data;
        TEditSession session(data);
        TMeasureSet fresh;
        ReadRecord(f.original, fresh);
        session.TakeRecord(std::move(fresh));
        session.Type(2, 3, "99");
        session.DeleteRows(6, 8);
        session.InterpolateRows(1, 1, 5);
        WriteRecord(f.saved, data);
        TCorrectionFacts facts;
        facts.original = Facts(f.original);
        facts.saved = Facts(f.saved);
        // The reason holds a comma and double quotes, characters that CSV itself uses, so the good
        // record covers them too.
        facts.changes = {{0, "入力", 2, 3, 3, 1, "99", "理由, \"引用\""}};
        WriteCorrectionRecord(facts, data, [&](std::string_view b) { f.good.append(b); });
        return f;
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Files& files = Setup();
    std::string record;
    if (size > 0 && data[0] % 4 == 0) {
        record.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        // The good record with bytes set, cut or doubled where the input says.
        record = files.good;
        // Three bytes make one edit: a position, high byte first, and a value. Bytes 1 and 2 give
        // 258, which in a record of 200 bytes is place 58. The size is taken anew each time
        // because edits change it, and an emptied record ends the loop before a modulo by zero.
        for (size_t i = 1; i + 2 < size && !record.empty(); i += 3) {
            const size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % record.size();
            const uint8_t b = data[i + 2];
            if (b == 0) {
                record.erase(at, 1);
            } else if (b == 1) {
                // Puts a copy of up to 16 bytes in front of themselves, fewer near the end.
                record.insert(at, record.substr(at, 16));
            } else {
                record[at] = static_cast<char>(b);
            }
        }
    }
    Write(files.record, record);
    std::ostringstream out, err;
    const int code = cli::Verify(files.original, files.saved, files.record, out, err);
    FUZZ_CHECK(code == cli::kSame || code == cli::kDiffer || code == cli::kTrouble, "an exit code of its own");
    // Compares contents, since edits may set a byte to the value it had.
    if (record == files.good) FUZZ_CHECK(code == cli::kSame, "the good record does not verify");
    // The three are the original, the saved copy and the record just written.
    FUZZ_CHECK(std::distance(std::filesystem::directory_iterator(files.dir), {}) == 3, "the check wrote a file");
    return 0;
}
