#include "Inputs.h"

#include "data/Record.h"
#include "data/Sha256.h"
#include "data/ShiftJis.h"

#include <exception>
#include <ostream>
#include <thread>
#include <vector>

namespace trevalon::cli {

namespace {

struct Outcome {
    std::string trouble;  // empty when it went well
};

void ReadOne(TInput& in, Outcome& outcome)
{
    try {
        ReadRecord(in.path, in.set);
    } catch (const RecordError& e) {
        outcome.trouble = e.what();
    } catch (const std::exception& e) {
        outcome.trouble = "'" + in.path + "' を読み込めません（" + e.what() + "）";
    }
}

void HashOne(TInput& in, Outcome& outcome)
{
    try {
        int err = 0;
        if (!Sha256OfFile(in.path, in.sha256, in.size, err))
            outcome.trouble = "'" + in.path + "' を読み込めません: " + SystemReason(err);
    } catch (const std::exception& e) {
        outcome.trouble = "'" + in.path + "' の SHA-256 を求められません（" + e.what() + "）";
    }
}

}  // namespace

bool ReadBoth(TInput& a, TInput& b, bool hash, std::ostream& err)
{
    Outcome outcomes[4];
    {
        std::vector<std::jthread> work;
        work.emplace_back([&] { ReadOne(a, outcomes[0]); });
        work.emplace_back([&] { ReadOne(b, outcomes[1]); });
        if (hash) {
            work.emplace_back([&] { HashOne(a, outcomes[2]); });
            work.emplace_back([&] { HashOne(b, outcomes[3]); });
        }
    }
    bool good = true;
    for (int file : {0, 1}) {
        // One reason a file: when it cannot be read, hashing fails alike.
        const Outcome& read = outcomes[file];
        const std::string& trouble = read.trouble.empty() ? outcomes[file + 2].trouble : read.trouble;
        if (trouble.empty()) continue;
        err << trouble << "\n";
        good = false;
    }
    return good;
}

std::string Shown(std::string_view sjis, size_t most)
{
    std::string_view cut = sjis;
    bool longer = false;
    if (cut.size() > most) {
        cut = FitSjis(cut, most);
        longer = true;
    }
    return "「" + SjisToUtf8Lenient(cut) + (longer ? "…" : "") + "」";
}

}  // namespace trevalon::cli
