#include "MeasureSet.h"

#include "ShiftJis.h"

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
}

void TMeasureSet::FillColourTable()
{
    colours_ = {RGBColor(0, 255, 255), RGBColor(255, 0, 0),   RGBColor(0, 0, 255), RGBColor(0, 128, 0),
                RGBColor(255, 128, 64), RGBColor(128, 0, 128), RGBColor(0, 255, 0), RGBColor(0, 0, 0),
                RGBColor(255, 0, 255), RGBColor(0, 0, 128)};
}

void TMeasureSet::SetChannelCount(int c)
{
    ++revision_;
    if (c < 0 || c > kMaxChannels) throw std::out_of_range("channel count outside 0..100");
    for (int i = c; i < channels_; ++i) headers_[static_cast<size_t>(i)] = TChannelHeader{};
    for (auto& row : headerRows_) row.resize(static_cast<size_t>(c));
    channels_ = c;
    rows_.Reshape(c);
}

void TMeasureSet::SetDataCount(int n)
{
    ++revision_;
    rows_.Resize(n, channels_);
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
    if (row < kHeaderRows) return col == 0 ? std::string() : headerRows_[static_cast<size_t>(row)][static_cast<size_t>(col - 1)];
    const int k = row - kHeaderRows + 1;
    return col == 0 ? NumberText(k) : std::string(ValueText(col, k));
}

void TMeasureSet::SetCell(int col, int row, std::string_view text)
{
    if (col < 0 || col > channels_ || row < 0 || row >= DataCount() + kHeaderRows)
        throw std::out_of_range("cell outside the data table");
    if (col == 0) return;
    if (row < kHeaderRows) {
        ++revision_;
        headerRows_[static_cast<size_t>(row)][static_cast<size_t>(col - 1)] = text;
        return;
    }
    SetValueText(col, row - kHeaderRows + 1, text);
}

void TMeasureSet::SetValueText(int c, int k, std::string_view text)
{
    ++revision_;
    if (c < 1 || c > channels_ || k < 1 || k > DataCount()) throw std::out_of_range("value outside the data table");
    rows_.SetField(k - 1, c - 1, text);
}

void TMeasureSet::DeleteData(int k, int count)
{
    ++revision_;
    rows_.Erase(k - 1, count);
}

void TMeasureSet::SetHeaderRow(int row, std::vector<std::string> fields)
{
    ++revision_;
    fields.resize(static_cast<size_t>(channels_));
    headerRows_.at(static_cast<size_t>(row)) = std::move(fields);
}

void TMeasureSet::TakeRecord(TMeasureSet&& other)
{
    ++revision_;
    channels_ = other.channels_;
    headers_ = std::move(other.headers_);
    headerRows_ = std::move(other.headerRows_);
    rows_ = std::move(other.rows_);
    other.channels_ = 0;
    other.rows_.Clear();
}

void TMeasureSet::SetValueTexts(int c, int k, const std::vector<std::string_view>& texts)
{
    ++revision_;
    if (c < 1 || c > channels_ || k < 1 || k > DataCount() + 1 ||
        static_cast<size_t>(DataCount() - k + 1) < texts.size())
        throw std::out_of_range("values outside the data table");
    rows_.SetFieldRun(k - 1, c - 1, texts);
}

}  // namespace trevalon
