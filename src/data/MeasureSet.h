#pragma once
// The one measurement data set of a run: channel headers, the data table of
// value texts, the loaded record's file name, the flags and the colours.

#include "Color.h"
#include "RowStore.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trevalon {

constexpr int kMaxChannels = 100;
constexpr size_t kTextSlot = 20;  // numberText, nameText, thirdText
constexpr size_t kUnitSlot = 10;  // unitText

// The four header texts of a channel, Shift-JIS bytes, each at most its slot
// less the terminator (19 bytes, 9 for the unit).
struct TChannelHeader {
    std::string numberText;
    std::string nameText;
    std::string thirdText;
    std::string unitText;

    // Stores the four texts, each cut at the last whole character that fits.
    void Fill(std::string_view number, std::string_view name, std::string_view third, std::string_view unit);
};

class TMeasureSet {
public:
    static constexpr int kHeaderRows = 4;

    TMeasureSet();

    int ChannelCount() const { return channels_; }
    int DataCount() const { return rows_.size() - kHeaderRows; }

    // c channels (0..100); the table gets c + 1 columns.
    void SetChannelCount(int c);
    // n data; the table gets n + 4 rows, new rows with empty cells.
    void SetDataCount(int n);

    // 1 <= c <= 100; channels above ChannelCount() hold empty texts.
    TChannelHeader& Header(int c);
    const TChannelHeader& Header(int c) const;

    // The data table: column 0 is the data number, rows 0..3 the header
    // lines. Outside the table, or a cell never written, reads empty.
    std::string Cell(int col, int row) const;
    // Writing the number column of a data row does nothing: data numbers are
    // always 1..N in order. A text with a comma throws std::invalid_argument
    // (it would become two cells).
    void SetCell(int col, int row, std::string_view text);

    // Value of channel c (1..C) at data k (1..N), as stored. The view lives
    // until the data set changes.
    std::string_view ValueText(int c, int k) const { return rows_.Field(k + kHeaderRows - 1, c - 1); }
    // Throws std::invalid_argument for a text with a comma.
    void SetValueText(int c, int k, std::string_view text);
    // The whole data line k (1..N): the values of channels 1..C joined by
    // commas. The view lives until the next DataLine call or change.
    std::string_view DataLine(int k) const { return rows_.Row(k + kHeaderRows - 1); }
    // The same with the caller's scratch for a line read short: lines may
    // then be read on several threads at once.
    std::string_view DataLine(int k, std::string& scratch) const { return rows_.Row(k + kHeaderRows - 1, scratch); }
    // Where data line k's bytes start, for a prefetch.
    const char* DataLineStart(int k) const { return rows_.RowStart(k + kHeaderRows - 1); }
    // Calls f with the bytes of data line k piece by piece, without building
    // the line (a line read short is kept as its own and its carried bytes).
    template <typename F>
    void ForEachLinePiece(int k, F&& f) const
    {
        rows_.ForEachPiece(k + kHeaderRows - 1, f);
    }

    // Removes count data starting at data k; later data move up.
    void DeleteData(int k, int count);
    // Removes the data of the given numbers (ascending, distinct, 1..N) in
    // one pass; the others move up in order.
    void DeleteDataNumbers(const std::vector<int>& ks);
    // Data taken out as DeleteData and DeleteDataNumbers do, but kept (bytes
    // where they lie) under a handle until put back or dropped.
    RowStore::Parked TakeOutData(int k, int count);
    RowStore::Parked TakeOutDataNumbers(const std::vector<int>& ks);
    // Puts taken data back where they were; the data set must be as it was
    // just after they were taken out. The handle is spent.
    void PutBackData(RowStore::Parked id);
    // Forgets taken data for good; the handle is spent.
    void DropTakenData(RowStore::Parked id) { rows_.DropParked(id); }
    const RowStore& Store() const { return rows_; }

    // --- The record as loaded: data numbered as they were read (data k was
    // the file's line k + 4), readable whatever became of them since.
    // Outside 1..LoadedDataCount() (or the channels) they read empty.
    int LoadedDataCount() const { return rows_.LoadedRows() > kHeaderRows ? rows_.LoadedRows() - kHeaderRows : 0; }
    // Loaded data k's line; one read short is built in scratch.
    std::string_view LoadedDataLine(int k, std::string& scratch) const
    {
        return k >= 1 ? rows_.LoadedRow(k + kHeaderRows - 1, scratch) : std::string_view();
    }
    std::string_view LoadedValueText(int c, int k) const
    {
        return c >= 1 && c <= channels_ && k >= 1 ? rows_.LoadedField(k + kHeaderRows - 1, c - 1) : std::string_view();
    }
    // The loaded number of data k, or 0 for data added since.
    int LoadedDataNumber(int k) const
    {
        const int r = k >= 1 ? rows_.LoadedNumber(k + kHeaderRows - 1) : RowStore::kNowhere;
        return r >= kHeaderRows ? r - kHeaderRows + 1 : 0;
    }
    // Where loaded data k is now, or 0 when it is deleted.
    int DataNumberOfLoaded(int k) const
    {
        const int i = k >= 1 ? rows_.IndexOfLoaded(k + kHeaderRows - 1) : -1;
        return i >= kHeaderRows ? i - kHeaderRows + 1 : 0;
    }
    // False while data k holds the bytes it was read with (RowStore::Edited).
    bool DataEdited(int k) const { return rows_.Edited(k + kHeaderRows - 1); }
    // The loaded file's SHA-256 (RowStore::LoadedSha256).
    std::string LoadedSha256() const { return rows_.LoadedSha256(); }
    // Values of channel c at data k, k + 1, … (one text each), written at
    // once: fast for long runs.
    void SetValueTexts(int c, int k, const std::vector<std::string_view>& texts);

    // The table rows for the record reader: rows 0..3 are the header lines,
    // row k + 3 is data k; each holds C fields joined by commas.
    RowStore& Rows()
    {
        ++revision_;
        return rows_;
    }
    void SetHeaderRow(int row, std::vector<std::string> fields);

    // Takes the record content (channels, headers, table) of other; the file
    // name, the flags and the colours stay.
    void TakeRecord(TMeasureSet&& other);

    static std::string NumberText(int k) { return "   " + std::to_string(k); }

    TColor Colour(int c) const { return colours_[static_cast<size_t>(((c - 1) % 10 + 10) % 10)]; }
    const std::array<TColor, 10>& ColourTable() const { return colours_; }
    void FillColourTable();

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    // The file the record was read from: its absolute path, size and
    // modification time (ns since 1970), set by who opened it; empty: none.
    struct LoadedFrom {
        std::string path;
        uint64_t size = 0;
        int64_t modifiedNs = 0;
    };
    const LoadedFrom& LoadedFile() const { return loadedFrom_; }
    void SetLoadedFile(LoadedFrom from) { loadedFrom_ = std::move(from); }
    bool Loaded() const { return loaded_; }
    void SetLoaded(bool on) { loaded_ = on; }
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }

    // Grows with every change of the channels, the headers or the table, so
    // a reader can tell whether numbers it derived are still current.
    uint64_t Revision() const { return revision_; }

private:
    int channels_ = 0;
    std::array<TChannelHeader, kMaxChannels> headers_;
    RowStore rows_;
    std::array<TColor, 10> colours_{};
    std::string fileName_;
    LoadedFrom loadedFrom_;
    bool loaded_ = false;
    bool modified_ = false;
    uint64_t revision_ = 0;
};

}  // namespace trevalon
