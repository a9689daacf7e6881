// Not a test by itself: writes a record, a corrected form of it and its
// correction record into a folder, for correction_record_csv.py to read
// with a plain CSV reader.
//   correction_record_sample DIR
#include "SavedWithRecord.h"

#include "data/Record.h"
#include "editor/EditSession.h"

#include <cstdio>
#include <fstream>

using namespace trevalon;

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: correction_record_sample DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string original = dir + "/元.csv";
    std::string bytes = test::SampleRecord(3, 30);
    bytes.replace(bytes.find("\r\n12.2500,"), 9, "\r\n\"x\" say");  // data 9 starts with a quote, to be deleted
    std::ofstream(original, std::ios::binary) << bytes;
    TMeasureSet data;
    TEditSession session(data);
    TMeasureSet fresh;
    ReadRecord(original, fresh);
    session.TakeRecord(std::move(fresh));
    session.Type(2, 5, " \"q\" ");
    session.Type(1, 10, "typed before it went");
    session.DeleteRows(9, 10);
    session.InterpolateRows(3, 18, 28);
    const std::vector<TChangeFacts> changes = {
        {1750000000000, "入力", 2, 5, 5, 1, " \"q\" ", "ばらつき, \"確認済み\"\n次の行"},
        {1750000001000, "行削除", 0, 9, 10, 2, "", ""},
        {1750000002000, "行間補間", 3, 19, 27, 9, "", "スパイク"},
    };
    test::SaveWithRecord(data, original, dir + "/保存.csv", changes);
    return 0;
}
