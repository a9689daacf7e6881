#pragma once
// A cell of the record whose text is not the number it must be, said with
// where it lies: the data number, the channel and its name, the text.

#include "Numbers.h"

#include <string>

namespace trevalon {

class TMeasureSet;

class CellConversionError : public ConversionError {
public:
    // Data k of the channel; the texts as the record's encoding shows them.
    CellConversionError(const TMeasureSet& data, int channel, int k);
    const char* what() const noexcept override { return message_.c_str(); }
    int channel() const { return channel_; }
    int data() const { return data_; }

private:
    int channel_;
    int data_;
    std::string message_;
};

// Data k of the channel as a number; throws CellConversionError.
double CellNumber(const TMeasureSet& data, int channel, int k);

}  // namespace trevalon
