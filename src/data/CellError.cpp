/*
 * Turns a cell's text into a double, or throws an error whose message gives the cell's place and
 * text.
 */
#include "CellError.h"

#include "MeasureSet.h"

namespace trevalon {

namespace {

std::string Where(const TMeasureSet& data, int channel, int k)
{
    const std::string name = data.ToUtf8(data.Header(channel).nameText);
    // A name that is empty or only spaces is left out of the message.
    const bool named = name.find_first_not_of(' ') != std::string::npos;
    const std::string place = "データ番号 " + std::to_string(k) + "，チャンネル " + std::to_string(channel);
    return place + (named ? "「" + name + "」の '" : " の '") + data.ToUtf8(data.ValueText(channel, k)) +
           "' は浮動小数点数ではありません";
}

}  // namespace

// The message is built while the record is at hand, so what() does not need it later.
CellConversionError::CellConversionError(const TMeasureSet& data, int channel, int k)
    : ConversionError(Kind::Float, data.ValueText(channel, k)), channel_(channel), data_(k),
      message_(Where(data, channel, k))
{
}

double CellNumber(const TMeasureSet& data, int channel, int k)
{
    double value = 0;
    if (!TryStrictNumber(data.ValueText(channel, k), value)) throw CellConversionError(data, channel, k);
    return value;
}

}  // namespace trevalon
