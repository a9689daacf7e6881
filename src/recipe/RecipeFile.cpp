// A recipe's file read with care, and written.

#include "recipe/RecipeFile.h"

#include "data/Record.h"
#include "examine/Choices.h"
#include "recipe/RecipeKeys.h"
#include "recipe/RecipeValues.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trevalon {

using namespace recipe_keys;

namespace {

namespace text {
// These texts come before a SystemReason or a rule's fields, so a message is put together where
// the failure is seen.
const char* const kCannotOpen = "開けません：";
const char* const kNotRegular = "通常のファイルではありません．";
const char* const kTooLarge = "大きすぎます（修正手順は 1 MiB までです）．";
const char* const kCannotRead = "読めません：";
const char* const kCannotWrite = "修正手順 %1 を書けません：%2";
const char* const kHeading =
    "# 修正手順（TREVALON）：上の規則から順に適用します．\n"
    "# 規則ごとに [[rule]] の表を一つ書き、kind に種類を書きます：\n"
    "#   remove-identical-runs, repair-spikes, fill-gaps, add-constant, delete-rows, interpolate-rows\n"
    "# チャンネルは番号（1 ～ 100）か名前（\"温度\"）で、channels は \"all\"（全チャンネル）か配列でも書けます．\n";
}  // namespace text

TRecipeRead Refused(std::string message)
{
    TRecipeRead out;
    out.problems.push_back({0, {}, std::move(message)});
    return out;
}

// Closes the descriptor when it goes.
struct Descriptor {
    // Negative when opening failed; the destructor then closes nothing.
    int fd;
    ~Descriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

// Writes one field in the form that Fill in the reader takes for the same slot: choices of text
// quoted, numbers bare.
std::string Value(const TRule& rule, Slot slot)
{
    switch (slot) {
    case Slot::Channel: {
        // A rule without a channel falls back to an empty TChannelRef, because front() on an empty
        // vector is undefined.
        const TChannelRef& c = rule.channels.empty() ? TChannelRef{} : rule.channels.front();
        return c.number > 0 ? std::to_string(c.number) : QuotedString(c.name);
    }
    case Slot::Channels: {
        if (rule.allChannels) return QuotedString(kAll);
        std::string out = "[";
        for (size_t i = 0; i < rule.channels.size(); ++i) {
            const TChannelRef& c = rule.channels[i];
            out += (i > 0 ? ", " : "") + (c.number > 0 ? std::to_string(c.number) : QuotedString(c.name));
        }
        // The brackets are written even for a single channel. Thus one channel named "all" comes
        // out as ["all"] and reads back as a name, where a bare "all" would select all channels.
        return out + "]";
    }
    case Slot::Tolerance:
        // The index is checked against the table at both ends before it is used, since the reader
        // stores a negative one for an unknown text.
        return rule.tolerance >= 0 && rule.tolerance < static_cast<int>(std::size(kToleranceChoices))
                   ? QuotedString(kToleranceChoices[rule.tolerance].text)
                   : QuotedString("?");
    case Slot::MaximumRun: return std::to_string(rule.maximumRun);
    case Slot::Sensitivity: return std::to_string(rule.sensitivity);
    case Slot::HalfWidth: return std::to_string(rule.halfWidth);
    case Slot::LongestGap: return std::to_string(rule.longestGap);
    case Slot::First: return std::to_string(rule.first);
    case Slot::Last: return std::to_string(rule.last);
    case Slot::Constant: return rule.automatic ? QuotedString(kAuto) : ConstantText(rule.constant);
    }
    return {};
}

}  // namespace

TRecipeRead ReadRecipeFile(const std::string& path)
{
    // Not blocking: a named pipe in its place must not hold the caller.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return Refused(text::kCannotOpen + SystemReason(errno));
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return Refused(text::kCannotRead + SystemReason(errno));
    if (!S_ISREG(st.st_mode)) return Refused(text::kNotRegular);
    if (static_cast<uint64_t>(st.st_size) > kMaxRecipeBytes) return Refused(text::kTooLarge);
    // One byte more than the limit, so that a file that is too long shows itself: 1,048,577 bytes
    // read means too large, 1,048,576 is still accepted.
    std::string bytes(kMaxRecipeBytes + 1, '\0');
    size_t have = 0;
    // Read to the end, not to the size seen: the file may be growing.
    while (have < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + have, bytes.size() - have);
        // A signal that interrupts the read is no error; the same read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Refused(text::kCannotRead + SystemReason(errno));
        if (got == 0) break;
        have += static_cast<size_t>(got);
    }
    // The size from fstat can be out of date by now, so the limit is tested again on what was
    // really read.
    if (have > kMaxRecipeBytes) return Refused(text::kTooLarge);
    bytes.resize(have);
    return ParseRecipe(bytes);
}

std::string ProblemText(std::string_view file, const TRecipeProblem& problem)
{
    std::string out(file);
    out += problem.line > 0 ? " の " + std::to_string(problem.line) + " 行目：" : "：";
    return out + problem.message;
}

std::string RecipeText(const TRecipe& recipe)
{
    std::string out = text::kHeading;
    for (const TRule& rule : recipe.rules) {
        out += "\n# " + DescribeRule(rule) + "\n[[rule]]\n";
        out += std::string(kKind) + " = " + QuotedString(RuleKindKey(rule.kind)) + "\n";
        // KeysOf is the table that the reader demands keys from, so the keys written are just
        // those it requires. For InterpolateRows the slots First and Last come out as "before" and
        // "after".
        for (const Key& key : KeysOf(rule.kind)) out += std::string(key.name) + " = " + Value(rule, key.slot) + "\n";
    }
    return out;
}

void WriteRecipeFile(const std::string& path, const TRecipe& recipe)
{
    const std::string bytes = RecipeText(recipe);
    // mkostemp replaces the six X in place, so this string must be writable and afterwards holds
    // the real name. Lying in the same directory as path, the file can be renamed without crossing
    // file systems.
    std::string temporary = path + ".XXXXXX";
    // Takes the error number by value, so the unlink cannot change it before the message is made.
    // Pass made as false when there is no temporary file to remove.
    const auto fail = [&](int err, bool made) {
        if (made) ::unlink(temporary.c_str());
        throw RecipeWriteError(Format(text::kCannotWrite, {path, SystemReason(err)}));
    };
    {
        const Descriptor file{::mkostemp(temporary.data(), O_CLOEXEC)};
        if (file.fd < 0) fail(errno, false);
        // mkostemp creates the file readable by its owner alone; the mode is set outright here,
        // whatever the umask.
        if (::fchmod(file.fd, 0644) != 0) fail(errno, true);
        size_t done = 0;
        // A write may take only part of the bytes, so the rest is offered again from done on.
        while (done < bytes.size()) {
            const ssize_t put = ::write(file.fd, bytes.data() + done, bytes.size() - done);
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) fail(errno, true);
            done += static_cast<size_t>(put);
        }
        // The bytes must reach the disk before the rename, or a crash could leave path naming an
        // incomplete file.
        if (::fsync(file.fd) != 0) fail(errno, true);
    }
    // The block above has closed the descriptor by now. If the rename fails, the file at path
    // stays as it was and the temporary one is removed.
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno, true);
}

}  // namespace trevalon
