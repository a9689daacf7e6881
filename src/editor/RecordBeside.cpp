#include "RecordBeside.h"

#include "data/PosixFiles.h"
#include "data/Record.h"
#include "data/SafeSave.h"
#include "data/Sha256.h"
#include "editor/EditSession.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <future>
#include <thread>
#include <unistd.h>

namespace trevalon {

namespace {

// The path a save to target writes, links and dots resolved: the file's
// own when it is there, else its folder's with its name.
std::string RealPathOf(const std::string& target)
{
    if (char* real = ::realpath(target.c_str(), nullptr)) {
        std::string path = real;
        std::free(real);
        return path;
    }
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    if (!real) return target;
    std::string path = real;
    std::free(real);
    return (path == "/" ? path : path + "/") + target.substr(slash == std::string::npos ? 0 : slash + 1);
}

// The correction record into fd, the saved file's hash (from hash) put in
// its place at the end.
void WriteRecordInto(int fd, const TCorrectionFacts& facts, const TMeasureSet& set, std::shared_future<std::string> hash)
{
    FdWriter out(fd);
    uint64_t at = 0;
    WriteCorrectionRecord(facts, set, [&](std::string_view bytes) { out.Add(bytes); }, &at);
    out.Flush();
    // Flushed while the saved file is still being written: once its hash is
    // there, only the page that holds it is left to flush.
    if (::fdatasync(fd) != 0 && errno != EINVAL) throw IoFailure{errno};
    const std::string hex = hash.get();  // throws when the save failed: the record goes too
    if (hex.size() != 64) throw IoFailure{EIO};
    for (size_t done = 0; done < hex.size();) {
        const ssize_t w = ::pwrite(fd, hex.data() + done, hex.size() - done, static_cast<off_t>(at + done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) throw IoFailure{w < 0 ? errno : EIO};
        done += static_cast<size_t>(w);
    }
}

}  // namespace

TSavedWithRecord WriteWithRecord(const TEditSession& session, const std::string& path, const TRecordBeside& beside)
{
    const TMeasureSet& set = session.Data();
    TFileFacts original = beside.original;
    if (original.sha256.empty()) original.sha256 = set.LoadedSha256();
    if (original.sha256.empty()) {
        // Read without its hash: the file's own, when it is as loaded.
        std::string hex;
        uint64_t size = 0;
        int err = 0;
        if (Sha256OfFile(original.path, hex, size, err) && size == original.size) original.sha256 = hex;
    }
    const std::string target = RecordPath(path);
    TFileFacts written;
    written.path = RealPathOf(target);
    written.size = RecordSize(set);
    TCorrectionFacts facts = CorrectionFactsOf(session, original, written, beside.moment);
    const std::string recordPath = CorrectionRecordPath(target);

    TSavedWithRecord saved;
    std::promise<std::string> hashed;
    const std::shared_future<std::string> hash = hashed.get_future().share();
    std::string trouble;
    std::thread record([&] {
        try {
            SaveSafely(
                recordPath,
                [&] {
                    // Asked only for a file written in place: the bytes, counted.
                    uint64_t n = 0;
                    WriteCorrectionRecord(facts, set, [&](std::string_view b) { n += b.size(); });
                    return n;
                },
                [&](int fd) { WriteRecordInto(fd, facts, set, hash); });
        } catch (const std::bad_alloc&) {
            trouble = "'" + recordPath + "' に書き込めません: メモリが足りません";
        } catch (const std::exception& e) {
            trouble = e.what();
        }
    });
    // The saved file's hash from the bytes the writer writes, taken from
    // the data set on a thread of its own while the file is written.
    std::future<std::string> sha = std::async(std::launch::async, [&] { return RecordSha256(set); });
    try {
        saved.file = WriteRecord(path, set, &saved.identity);
        saved.sha256 = sha.get();
        hashed.set_value(saved.sha256);
    } catch (...) {
        if (sha.valid()) sha.wait();
        hashed.set_exception(std::current_exception());
        record.join();
        throw;
    }
    record.join();
    if (trouble.empty()) {
        saved.record = recordPath;
    } else {
        saved.trouble = trouble;
    }
    return saved;
}

}  // namespace trevalon
