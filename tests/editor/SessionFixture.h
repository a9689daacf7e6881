#pragma once
// A session over a small record read from a file, and a listener that
// writes down every notice it hears.

#include "TempDir.h"
#include "data/MeasureSet.h"
#include "data/Record.h"
#include "editor/EditSession.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace trevalon::test {

using Lines = std::vector<std::string>;

inline Lines DataLines(const TMeasureSet& set)
{
    Lines out;
    for (int k = 1; k <= set.DataCount(); ++k) out.emplace_back(set.DataLine(k));
    return out;
}

// Every listener call as text, in order.
struct Recorder : IEditListener {
    std::vector<std::string> heard;
    void BeforeChange(const TChange& c) override { heard.push_back("before " + Name(c)); }
    void AfterChange(const TChange& c) override { heard.push_back("after " + Name(c)); }
    void Marked(TMark m) override { heard.push_back("mark " + std::to_string(static_cast<int>(m))); }
    void PickChanged(TPickEvent e) override { heard.push_back("pick " + std::to_string(static_cast<int>(e))); }
    void HistoryChanged() override { heard.push_back("history"); }
    static std::string Name(const TChange& c)
    {
        return std::to_string(static_cast<int>(c.cause)) + ":" + std::to_string(static_cast<int>(c.kind)) +
               (c.failed ? " failed" : "");
    }
    bool Heard(const std::string& s) const { return std::find(heard.begin(), heard.end(), s) != heard.end(); }
};

// Twelve data of three channels: channel 1 the data number, channel 2 ten
// times it ("20.0"), channel 3 "c<k>" but empty at every fourth; data 6 a
// short line whose channels 2 and 3 are carried over from data 5.
inline std::string TwelveDataText()
{
    std::string text = "1,2,3\r\nA,B,C\r\nx,y,z\r\nu1,u2,u3\r\n";
    for (int k = 1; k <= 12; ++k) {
        if (k == 6) {
            text += " 60.50\r\n";
            continue;
        }
        text += std::to_string(k) + "," + std::to_string(k * 10) + ".0," + (k % 4 == 0 ? "" : "c" + std::to_string(k)) +
                "\r\n";
    }
    return text;
}

// That record read from a file (rows where the file's bytes lie, a short
// line carrying fields, odd texts that "%.4f" would not give back) in a
// session.
class SessionTest : public ::testing::Test {
public:
    TempDir dir;
    TMeasureSet data;
    TEditSession session{data};
    Recorder heard;
    TSubscription hearing;
    Lines loaded;

    void SetUp() override
    {
        TMeasureSet fresh;
        ASSERT_EQ(ReadRecord(dir.Write("r.csv", TwelveDataText()), fresh), ReadStatus::Done);
        session.TakeRecord(std::move(fresh));
        loaded = DataLines(data);
        hearing = session.Subscribe(&heard);
    }
};

}  // namespace trevalon::test
