/*
 * Keeps channel headers and a table of value texts, translating data numbers and channels into the
 * rows and fields of a RowStore. Rows 0 to 3 are header lines, so data k lies in row k + 3, and
 * channel c is field c - 1. Changes to the table raise revision_, in several methods before the
 * arguments are checked, so even a refused call can make readers derive their numbers again. Data
 * taken out return through PutBackData, while TakeRecord moves in the whole record of another set.
 */
#include "MeasureSet.h"

#include "ShiftJis.h"

#include <algorithm>
#include <stdexcept>

namespace trevalon {

void TChannelHeader::Fill(std::string_view number, std::string_view name, std::string_view third,
                          std::string_view unit)
{
    numberText = FitSjis(number, kTextSlot - 1);
    nameText = FitSjis(name, kTextSlot - 1);
    thirdText = FitSjis(third, kTextSlot - 1);
    unitText = FitSjis(unit, kUnitSlot - 1);
}

TMeasureSet::TMeasureSet()
{
    FillColourTable();
    // DataCount() is the row count less 4, so the header rows must exist for an empty set to count
    // 0 data.
    rows_.Resize(kHeaderRows, 0);
}

void TMeasureSet::FillColourTable()
{
    // Colour() takes channels modulo 10, so channel 11 gets the first entry again.
    colours_ = {RGBColor(0, 255, 255), RGBColor(255, 0, 0),   RGBColor(0, 0, 255), RGBColor(0, 128, 0),
                RGBColor(255, 128, 64), RGBColor(128, 0, 128), RGBColor(0, 255, 0), RGBColor(0, 0, 0),
                RGBColor(255, 0, 255), RGBColor(0, 0, 128)};
}

void TMeasureSet::SetChannelCount(int c)
{
    ++revision_;
    if (c < 0 || c > kMaxChannels) throw std::out_of_range("channel count outside 0..100");
    // Runs only when the count shrinks: dropped channels lose their texts, so growing again finds
    // them empty.
    for (int i = c; i < channels_; ++i) headers_[static_cast<size_t>(i)] = TChannelHeader{};
    channels_ = c;
    rows_.Reshape(c);
}

void TMeasureSet::SetDataCount(int n)
{
    ++revision_;
    if (n < 0 || n > RowStore::kMaxRows - kHeaderRows) throw std::out_of_range("data count outside the table");
    rows_.Resize(n + kHeaderRows, channels_);
}

TChannelHeader& TMeasureSet::Header(int c)
{
    if (c < 1 || c > kMaxChannels) throw std::out_of_range("channel outside 1..100");
    return headers_[static_cast<size_t>(c - 1)];
}

const TChannelHeader& TMeasureSet::Header(int c) const
{
    return const_cast<TMeasureSet*>(this)->Header(c);
}

std::string TMeasureSet::Cell(int col, int row) const
{
    if (col < 0 || col > channels_ || row < 0 || row >= DataCount() + kHeaderRows) return {};
    // Column 0 is computed, not stored: row 4 gives "   1", a header row gives nothing.
    if (col == 0) return row < kHeaderRows ? std::string() : NumberText(row - kHeaderRows + 1);
    return std::string(rows_.Field(row, col - 1));
}

void TMeasureSet::SetCell(int col, int row, std::string_view text)
{
    if (col < 0 || col > channels_ || row < 0 || row >= DataCount() + kHeaderRows)
        throw std::out_of_range("cell outside the data table");
    if (col == 0) return;
    ++revision_;
    rows_.SetField(row, col - 1, text);
}

void TMeasureSet::SetValueText(int c, int k, std::string_view text)
{
    ++revision_;
    if (c < 1 || c > channels_ || k < 1 || k > DataCount()) throw std::out_of_range("value outside the data table");
    rows_.SetField(k + kHeaderRows - 1, c - 1, text);
}

void TMeasureSet::DeleteData(int k, int count)
{
    ++revision_;
    // k = 0 would reach row 3, the last header line.
    if (k < 1) throw std::out_of_range("data to delete lie outside the table");
    rows_.Erase(k + kHeaderRows - 1, count);
}

RowStore::Parked TMeasureSet::TakeOutData(int k, int count)
{
    ++revision_;
    if (k < 1) throw std::out_of_range("data to take out lie outside the table");
    return rows_.Park(k + kHeaderRows - 1, count);
}

RowStore::Parked TMeasureSet::TakeOutDataNumbers(const std::vector<int>& ks)
{
    ++revision_;
    std::vector<int> rows(ks);
    // Each number moves up by 3, so the list keeps its order: data 1 and 3 become rows 4 and 6.
    for (int& r : rows) {
        if (r < 1) throw std::out_of_range("data to take out lie outside the table");
        r += kHeaderRows - 1;
    }
    return rows_.ParkSorted(rows);
}

void TMeasureSet::PutBackData(RowStore::Parked id)
{
    ++revision_;
    rows_.Unpark(id);
}

void TMeasureSet::SetHeaderRow(int row, std::vector<std::string> fields)
{
    ++revision_;
    if (row < 0 || row >= kHeaderRows) throw std::out_of_range("header row outside 0..3");
    // Missing fields become empty and surplus ones are dropped: with 3 channels, "a" and "b" give
    // "a,b,". With no channels one field remains.
    fields.resize(static_cast<size_t>(std::max(channels_, 1)));
    std::string joined;
    for (size_t c = 0; c < fields.size(); ++c) {
        if (fields[c].find(',') != std::string::npos) throw std::invalid_argument("a header text cannot hold a comma");
        if (c > 0) joined += ',';
        joined += fields[c];
    }
    rows_.SetRow(row, joined);
}

void TMeasureSet::TakeRecord(TMeasureSet&& other)
{
    ++revision_;
    channels_ = other.channels_;
    headers_ = std::move(other.headers_);
    rows_ = std::move(other.rows_);
    loadedFrom_ = {};  // whoever opened the file says where it came from
    other.channels_ = 0;
    // Leaves the other set with its header rows alone, so its DataCount() is 0.
    other.rows_.Resize(kHeaderRows, 0);
}

void TMeasureSet::SetValueTexts(int c, int k, const std::vector<std::string_view>& texts)
{
    // The range of k is tested first, so the difference cannot be negative when cast: with 10
    // data, k = 8 has room for 3 texts, and k = 11 passes only with none.
    if (c < 1 || c > channels_ || k < 1 || k > DataCount() + 1 ||
        static_cast<size_t>(DataCount() - k + 1) < texts.size())
        throw std::out_of_range("values outside the data table");
    ++revision_;
    for (size_t i = 0; i < texts.size(); ++i) rows_.SetField(k + kHeaderRows - 1 + static_cast<int>(i), c - 1, texts[i]);
}

void TMeasureSet::DeleteDataNumbers(const std::vector<int>& ks)
{
    ++revision_;
    std::vector<int> rows(ks);
    for (int& r : rows) r += kHeaderRows - 1;
    rows_.EraseSorted(rows);
}

}  // namespace trevalon
