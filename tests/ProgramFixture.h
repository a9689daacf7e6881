#pragma once
// A whole program (data set and five windows) with scripted dialogs and a
// folder for record files.

#include "FakeDialogs.h"
#include "TempDir.h"
#include "app/Program.h"
#include "app/UOpen.h"
#include "editor/UDatalist.h"
#include "toolkit/Settings.h"

#include <functional>
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

namespace trevalon::test {

// A record of channels × data with CR LF line ends; value(c, k) gives the
// text of channel c at data k. Names are "ch<c>", units "u<c>".
inline std::string RecordText(int channels, int data, const std::function<std::string(int, int)>& value)
{
    std::string out;
    auto line = [&](auto field) {
        for (int c = 1; c <= channels; ++c) out += (c > 1 ? "," : "") + field(c);
        out += "\r\n";
    };
    line([](int c) { return std::to_string(c); });
    line([](int c) { return "ch" + std::to_string(c); });
    line([](int) { return std::string("x"); });
    line([](int c) { return "u" + std::to_string(c); });
    for (int k = 1; k <= data; ++k) line([&](int c) { return value(c, k); });
    return out;
}

// A test's program keeps its journals and settings in a folder of its own.
struct StateFolder {
    TempDir dir;
    QString before = SettingsFile();
    StateFolder()
    {
        ::setenv("XDG_STATE_HOME", dir.path().c_str(), 1);
        SetSettingsFile(QString::fromStdString(Settings()));
    }
    ~StateFolder() { SetSettingsFile(before); }
    std::string Settings() const { return dir.path() + "/trevalon.conf"; }
    std::string Journals() const { return dir.path() + "/trevalon"; }
};

class ProgramTest : public ::testing::Test {
protected:
    FakeDialogs dialogs;
    TempDir dir;
    StateFolder state;
    TProgram program;
    TOpen& open = *program.Windows.Open;
    TDataList& list = *program.Windows.DataList;
    TMeasureSet& data = program.Data;

    // Writes a record file and loads it through the main window.
    std::string Load(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.Write(name, bytes);
        dialogs.files.push_back(QString::fromStdString(path));
        open.LoadRecord();
        dialogs.shown.removeIf([](const QString& s) { return s.startsWith("open|"); });
        return path;
    }
    std::string LoadSimple(int channels, int n)
    {
        return Load("r.csv", RecordText(channels, n, [](int c, int k) { return std::to_string(c * 1000 + k); }));
    }
    // The boxes of the main window as "Edit2-Edit3".
    QString Boxes() const;
};

}  // namespace trevalon::test
