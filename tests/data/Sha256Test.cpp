#include "data/Sha256.h"

#include "data/RowStore.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <sys/stat.h>

namespace trevalon {
namespace {

TEST(Sha256, KnownDigestsWholeOrInPieces)
{
    const struct {
        std::string bytes;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    std::mt19937 rng(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(Sha256Hex(c.bytes), c.hex);
        TSha256 pieces;
        for (size_t at = 0; at < c.bytes.size();) {
            const size_t n = std::min<size_t>(c.bytes.size() - at, rng() % 70000);
            pieces.Add(c.bytes.data() + at, n);
            at += n;
        }
        EXPECT_EQ(pieces.HexDigest(), c.hex);
        EXPECT_EQ(pieces.HexDigest(), cases[0].hex);  // started again
    }
}

std::string Noise(size_t n, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// Bytes handed over in place and changed or freed once Protect has named
// them, and a writer's buffer reused at once: the hash is of the bytes as
// they were handed over. Big enough that the hash lags behind, and with the
// copies bounded at 4 MiB, so that Protect and AddCopy also wait.
TEST(Sha256Beside, HashesTheBytesAsHandedOverWhateverHappensToThemAfter)
{
    const std::string original = Noise(size_t{24} << 20, 5);
    const std::string expected = Sha256Hex(original);
    const struct {
        const char* name;
        size_t protectFrom, protectLen;  // protected and then overwritten
    } cases[] = {{"a few bytes ahead", 20u << 20, 100},
                 {"across the handed-over pieces", (2u << 20) - 50, 3u << 20},
                 {"all of it, past the bound on copies", 0, 24u << 20},
                 {"nothing", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = original;
        TSha256Beside sha(4u << 20);
        for (size_t at = 0; at < bytes.size(); at += 2u << 20) sha.AddStable(bytes.data() + at, std::min<size_t>(2u << 20, bytes.size() - at));
        sha.Protect(bytes.data() + c.protectFrom, c.protectLen);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(c.protectFrom), c.protectLen, 'x');
        EXPECT_EQ(sha.Finish(), expected);
        EXPECT_EQ(sha.HeldBytes(), 0u);
    }
    TSha256Beside writer(4u << 20);
    std::string buffer;
    for (size_t at = 0; at < original.size(); at += 3u << 20) {
        buffer.assign(original, at, 3u << 20);
        writer.AddCopy(buffer.data(), buffer.size());
        buffer.assign(buffer.size(), 'y');  // reused at once
    }
    EXPECT_EQ(writer.Finish(), expected);
    EXPECT_EQ(writer.Finish(), expected);
    EXPECT_TRUE(writer.Finished());
    EXPECT_THROW(writer.AddCopy("z", 1), std::logic_error);
}

// The loaded file's hash goes with the store before the bytes it reads.
TEST(Sha256Beside, KeptByAStoreStopsBeforeTheBlocksGo)
{
    for (const bool finish : {false, true}) {
        auto store = std::make_unique<RowStore>();
        Bytes block(size_t{16} << 20);
        std::memset(block.get(), 'r', block.size());
        auto sha = std::make_unique<TSha256Beside>();
        sha->AddStable(block.get(), block.size());
        store->AdoptBlock(std::move(block));
        store->KeepLoadedHash(std::move(sha));
        if (finish) {
            EXPECT_EQ(store->LoadedSha256(), Sha256Hex(std::string(size_t{16} << 20, 'r')));
        } else {
            store.reset();  // under the address sanitizer a read after the free would stop here
        }
    }
    EXPECT_EQ(RowStore().LoadedSha256(), "");
}

TEST(Sha256OfFile, HashesRegularFilesAndRefusesTheRest)
{
    test::TempDir dir;
    const std::string bytes = Noise(5u << 20, 9);
    std::string hex;
    uint64_t size = 0;
    int err = 0;
    ASSERT_TRUE(Sha256OfFile(dir.Write("f.bin", bytes), hex, size, err));
    EXPECT_EQ(hex, Sha256Hex(bytes));
    EXPECT_EQ(size, bytes.size());
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int err;
    } refused[] = {{dir.File("missing"), ENOENT}, {dir.path(), EISDIR}, {fifo, ENXIO}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(Sha256OfFile(r.path, hex, size, err));
        EXPECT_EQ(err, r.err);
    }
}

}  // namespace
}  // namespace trevalon
