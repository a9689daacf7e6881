#pragma once
// The correction record written beside a saved record (NAME.修正記録.csv
// beside NAME.csv): the original file and the saved one with their sizes
// and SHA-256, when, by whom and with what it was saved, a summary per
// channel, the changes in the order they were made, and every value
// changed and data deleted between the record as loaded and as saved (the
// detail, found from the row store: complete even when the history has
// dropped old entries).
//
// Shift-JIS with CR LF, so a spreadsheet on a Japanese desktop opens it as
// it is; each line's first field names what the line holds, and fields are
// quoted where a CSV reader needs it (Csv.h). The layout is in the README.

#include "MeasureSet.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

struct TFileFacts {
    std::string path;         // UTF-8
    uint64_t size = 0;
    std::string sha256;       // 64 lowercase hex digits
    int64_t modifiedNs = 0;   // the original's last change (ns since 1970); not written for the saved file
};

// One change of the history, as its window lists it; texts in UTF-8.
struct TChangeFacts {
    int64_t timeMs = 0;       // when it was first made (ms since 1970)
    std::string kind;         // the history's name of its kind: "行間補間"
    int channel = 0;          // 0: a change of rows
    int first = 0, last = 0;  // the data it covers, numbered as loaded
    int count = 0;            // values written or rows removed
    std::string parameters;   // what the user chose, as text
    std::string reason;       // the user's reason
};

struct TCorrectionFacts {
    TFileFacts original, saved;
    int64_t savedAtMs = 0;
    std::string login, host;
    std::string program;                // name and version: "TREVALON 5.0"
    std::vector<TChangeFacts> changes;  // from the load to the saved state, undone ones left out
    int missingChanges = 0;             // made before the first listed, dropped from the history
};

// NAME.修正記録.csv beside the record NAME.csv (NAME.EXT, or NAME).
std::string CorrectionRecordPath(const std::string& recordPath);

// Where the record's bytes go, in order, in pieces of up to a few MB.
using TBytesOut = std::function<void(std::string_view)>;

// Writes the correction record of the data set's changes since it was
// loaded. Throws what out throws (nothing is kept of a record cut short:
// the caller writes it to a file that replaces the old one when complete).
// While the saved file is still being written (its SHA-256 empty in the
// facts), 64 zeros stand in place of its hash, and *savedHashAt gets where
// they start in the record, for the caller to write the hash over them
// once it is known: the two files can then be written side by side.
void WriteCorrectionRecord(const TCorrectionFacts& facts, const TMeasureSet& set, const TBytesOut& out,
                           uint64_t* savedHashAt = nullptr);

// --- The parts the check shares

constexpr int kCorrectionRecordVersion = 1;

// The words the record is made of, in Shift-JIS as they are written: the
// first fields that name the lines, and the keys of the file lines.
struct TRecordWords {
    std::string title, format, caption;                  // 修正記録, 形式, 見出し
    std::string original, saved, save;                   // 元のファイル, 保存したファイル, 保存
    std::string path, size, modified;                    // パス, 大きさ, 更新日時
    std::string summary, change, missing;                // 概要, 変更, 欠落
    std::string value, deleted, added, end;              // 値, 削除, 追加, 終わり
};
const TRecordWords& RecordWords();

// The summary of each channel, gathered from the detail.
class TChannelSummaries {
public:
    explicit TChannelSummaries(int channels);
    void Changed(int loadedData, int channel, std::string_view before, std::string_view after);
    void Deleted() { ++deleted_; }
    // The fields of the summary line of channel c (1-based) after the
    // first: channel, number, name, unit, values changed, the first and last
    // data (as loaded) changed, the largest change (after − before, of the
    // values that are numbers) and its data, data deleted, data left.
    std::vector<std::string> Fields(int c, const TChannelHeader& header, int left) const;

private:
    struct Channel {
        int64_t changed = 0;
        int first = 0, last = 0;
        double largest = -1;  // its size; below 0: none yet
        std::string largestText;
        int largestData = 0;
    };
    std::vector<Channel> channels_;
    int64_t deleted_ = 0;
};

// after − before as text with the decimals of the texts (empty when either
// is no number).
std::string ChangeText(std::string_view before, std::string_view after, double* size = nullptr);

// A moment as local time with its offset: "2025-06-01T09:30:00.250+09:00"
// (digits: of the fraction of a second, 0, 3 or 9).
std::string LocalTimeText(int64_t ns, int digits);

}  // namespace trevalon
