#pragma once
// A whole program with a record made for picking on the graph.

#include "ProgramFixture.h"
#include "examine/UValue.h"
#include "toolkit/Controls.h"

#include <QPushButton>

namespace trevalon::test {

// Picks on a record whose channels 1 (vertical) and 2 (horizontal) hold,
// at data 2 to 5: (0.2, 0), (0, 0.2), (0, 0) and (15, 15). Drawing data 2
// to 5 of channel 2 gives V = 10 on both axes, so pixel (235, 220) is the
// point (0, 0) and two pixels span 0.2.
class PickTest : public ProgramTest {
public:
    TValue& value = *program.Windows.Value;

    void LoadPickRecord(int channels = 3)
    {
        Load("pick.csv", RecordText(channels, 6, [](int c, int k) -> std::string {
                 const char* ch1[] = {"1", "0.2", "0", "0", "15", "1"};
                 const char* ch2[] = {"1", "0", "0.2", "0", "15", "1"};
                 if (c == 1) return ch1[k - 1];
                 if (c == 2) return ch2[k - 1];
                 return std::to_string(k);
             }));
    }
    // Draws data 2 to 5 of channel h alone against the common channel 1.
    void DrawSingle(int h)
    {
        open.RadioGroup1->ClickItem(1);
        open.UpDown1->SetPosition(h);
        open.Edit2->setText("2");
        open.Edit3->setText("5");
        open.Button3Click();
    }
    // A pick that finds data 3.
    void PickData3()
    {
        LoadPickRecord();
        DrawSingle(2);
        open.MyGraph1MouseDown(235, 220);
    }
    bool ButtonsEnabled() const
    {
        const bool on = value.Button2->isEnabled();
        EXPECT_EQ(open.Button7->isEnabled(), on);
        EXPECT_EQ(list.Button5->isEnabled(), on);
        return on;
    }
};

}  // namespace trevalon::test
