/*
 * Loads the two records of a comparison on threads of their own and makes record text fit for a
 * terminal. The constructor starts the threads, and Read and Hashed each join their pair before
 * they look at the results. Until then the fields of a and b belong to the threads: set and
 * trouble to the reading, sha256 and size to the hashing.
 */
#include "Inputs.h"

#include "data/Record.h"
#include "data/Sha256.h"
#include "data/ShiftJis.h"

#include <algorithm>
#include <exception>
#include <ostream>

namespace trevalon::cli {

namespace {

void ReadOne(TInput& in)
{
    try {
        ReadRecord(in.path, in.set);
    } catch (const RecordError& e) {
        in.trouble = e.what();
    } catch (const std::exception& e) {
        in.trouble = "'" + in.path + "' を読み込めません（" + e.what() + "）";
    }
}

// Runs beside ReadOne on the same TInput, so a failure goes to a string of its own; two threads
// writing in.trouble would be a data race.
void HashOne(TInput& in, std::string& trouble)
{
    try {
        int err = 0;
        if (!Sha256OfFile(in.path, in.sha256, in.size, err))
            trouble = "'" + in.path + "' を読み込めません: " + SystemReason(err);
    } catch (const std::exception& e) {
        trouble = "'" + in.path + "' の SHA-256 を求められません（" + e.what() + "）";
    }
}

void Join(std::thread& t)
{
    if (t.joinable()) t.join();
}

}  // namespace

TInputs::TInputs(const std::string& pathA, const std::string& pathB, bool hash)
{
    // The paths are set before any thread starts, since the threads read them without a lock.
    a.path = pathA;
    b.path = pathB;
    readA_ = std::thread([this] { ReadOne(a); });
    readB_ = std::thread([this] { ReadOne(b); });
    if (hash) {
        hashA_ = std::thread([this] { HashOne(a, hashTroubleA_); });
        hashB_ = std::thread([this] { HashOne(b, hashTroubleB_); });
    }
}

TInputs::~TInputs()
{
    // Needed when a command returns early, as after a failed Read: destroying a std::thread still
    // joinable ends the program, and the threads write into a and b.
    for (std::thread* t : {&readA_, &readB_, &hashA_, &hashB_}) Join(*t);
}

bool TInputs::Read(std::ostream& err)
{
    Join(readA_);
    Join(readB_);
    for (const TInput* in : {&a, &b})
        if (!in->trouble.empty()) err << in->trouble << "\n";
    return a.trouble.empty() && b.trouble.empty();
}

bool TInputs::Hashed(std::ostream& err)
{
    Join(hashA_);
    Join(hashB_);
    for (const std::string* t : {&hashTroubleA_, &hashTroubleB_})
        if (!t->empty()) err << *t << "\n";
    return hashTroubleA_.empty() && hashTroubleB_.empty();
}

std::string Shown(std::string_view sjis, size_t most)
{
    std::string_view cut = sjis;
    bool longer = false;
    if (cut.size() > most) {
        cut = FitSjis(cut, most);
        longer = true;
    }
    // Most texts are numbers: bytes that read the same in both.
    const bool ascii = std::all_of(cut.begin(), cut.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string text = ascii ? std::string(cut) : SjisToUtf8Lenient(cut);
    // Control bytes as \xNN: a record's text never steers the terminal.
    std::string shown;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // ESC (0x1B) becomes \x1B: the high half gives 1, the low half 11, which is B. Bytes from
        // 0x80 up pass unchanged, so UTF-8 sequences stay whole.
        if (b < 0x20 || b == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += kHex[b >> 4];
            shown += kHex[b & 15];
        } else {
            shown += c;
        }
    }
    return "「" + shown + (longer ? "…" : "") + "」";
}

}  // namespace trevalon::cli
