/*
 * Chooses a command by its first word and the exact number of arguments, and carries out the plain
 * comparison of two records. Diff reads both files through TInputs, holds the header texts against
 * each other first and then passes the rows to CompareRecords with a Listing as its sink. Both
 * steps add to the same count, which decides between "一致" with kSame and a total with kDiffer.
 * Exceptions end in a line on err and kTrouble.
 */
#include "ApplyCommand.h"
#include "Commands.h"
#include "Inputs.h"

#include "data/Differences.h"
#include "data/ShiftJis.h"

#include <ostream>

namespace trevalon::cli {

namespace {

const char* const kUsage =
    "使い方:\n"
    "  trevalon verify 元のファイル 保存したファイル [修正記録]\n"
    "      修正記録があれば、保存したファイルが元のファイルに記録どおりの変更だけを加えたものかを確かめます\n"
    "      （なければ diff と同じ）。一致すれば「一致」と表示して 0、違いがあれば最初の 20 件を示して 1、\n"
    "      読めないファイルがあれば 2 で終わります。\n"
    "  trevalon diff 元のファイル 保存したファイル\n"
    "      2 つの記録の値の違い（変わった値、削除した行、加えた行）をすべて示します。\n"
    "  trevalon apply 修正手順 記録... --out フォルダ [-j 数] [--dry-run] [--summary 集計.csv]\n"
    "      修正手順を各記録に適用します（trevalon apply --help）。\n";

// Each difference a line, texts whole.
class Listing : public TDifferenceSink {
public:
    explicit Listing(std::ostream& out) : out_(out) {}
    void Changed(const TValueChange& c) override
    {
        ++count;
        out_ << "変更 データ " << c.data << "（元のデータ " << c.loadedData << "）, チャンネル " << c.channel << ": "
             << Shown(c.before, SIZE_MAX) << " → " << Shown(c.after, SIZE_MAX) << "\n";
    }
    void Deleted(int loadedData, std::string_view line) override
    {
        ++count;
        out_ << "削除 元のデータ " << loadedData << ": " << Shown(line, SIZE_MAX) << "\n";
    }
    void Added(int data, std::string_view line) override
    {
        ++count;
        out_ << "追加 データ " << data << ": " << Shown(line, SIZE_MAX) << "\n";
    }
    int64_t count = 0;

private:
    std::ostream& out_;
};

}  // namespace

int Diff(const std::string& original, const std::string& saved, std::ostream& out, std::ostream& err)
{
    try {
        TInputs inputs(original, saved, false);
        if (!inputs.Read(err)) return kTrouble;
        const TInput& a = inputs.a;
        const TInput& b = inputs.b;
        Listing listing(out);
        // Different channel counts end the comparison here: 3 against 4 gives this one line and
        // kDiffer, with no header, row or total after it.
        if (a.set.ChannelCount() != b.set.ChannelCount()) {
            out << "チャンネル数が違います（元のファイルは " << a.set.ChannelCount() << "、保存したファイルは "
                << b.set.ChannelCount() << "）\n";
            return kDiffer;
        }
        for (const THeaderChange& h : CompareHeaders(a.set, b.set)) {
            // Header differences do not pass through the sink, so they are counted by hand;
            // otherwise two files differing only in a header would still be answered with "一致".
            ++listing.count;
            out << "ヘッダ " << h.line << " 行目, チャンネル " << h.channel << ": " << Shown(h.before, SIZE_MAX) << " → "
                << Shown(h.after, SIZE_MAX) << "\n";
        }
        CompareRecords(a.set, b.set, listing);
        if (listing.count == 0) {
            out << "一致\n";
            return kSame;
        }
        out << "違いは " << listing.count << " 件です\n";
        return kDiffer;
    } catch (const std::exception& e) {
        err << "比べられません（" << e.what() << "）\n";
        return kTrouble;
    }
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        out << kUsage;
        return kSame;
    }
    if (!args.empty() && args[0] == "apply") return RunApply({args.begin() + 1, args.end()}, out, err);
    // The size includes the command's own word, so 4 means three files. A verify with two files
    // falls through to Diff below, as the usage text says.
    if (!args.empty() && args[0] == "verify" && args.size() == 4) return Verify(args[1], args[2], args[3], out, err);
    if (!args.empty() && (args[0] == "verify" || args[0] == "diff") && args.size() == 3)
        return Diff(args[1], args[2], out, err);
    err << kUsage;
    return kTrouble;
}

}  // namespace trevalon::cli
