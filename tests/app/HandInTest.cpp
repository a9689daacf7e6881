// What the engineer hands in, through the windows: the correction record
// beside every save (or not, as "ファイル" → "修正記録を保存する" says, kept
// between runs) and the report from "修正報告書 (PDF)...".
#include "ProgramFixture.h"

#include "app/UOpen.h"
#include "cli/Commands.h"
#include "editor/UDatalist.h"
#include "toolkit/RecordOption.h"

#include <QAction>
#include <QProcess>
#include <filesystem>
#include <sstream>

namespace trevalon {
namespace {

namespace fs = std::filesystem;
using test::RecordText;

// Each test starts from a loaded record that already carries two corrections and a reason. The
// helpers drive the real windows: a path is queued for the faked file dialog, the button or menu
// item is fired, and dialogs.shown tells what the user would have seen.
class HandInTest : public test::ProgramTest {
protected:
    // What Load returned for the uncorrected record, passed to cli::Verify as the side to compare
    // from.
    std::string original;
    void SetUp() override
    {
        // Row 20 stands out in every channel: channel 2 has 219, 260, 221 around it, since 200 +
        // 20 * 3 = 260.
        original = Load("計測.csv", RecordText(3, 40, [](int c, int k) { return std::to_string(c * 100 + k * (k == 20 ? 3 : 1)); }));
        list.Session().InterpolatePoint(2, 20);
        list.Session().SetReason(0, "スパイク");
        list.Session().DeleteRows(30, 31);
    }
    // The option outlives a program object, so a test that turned it off must not leave it off for
    // the next one.
    void TearDown() override { KeepRecordOption(true); }
    void SaveAs(const std::string& name)
    {
        // The answer has to be queued before the click, which asks for it. Clearing shown makes
        // the counts in the tests cover this one action.
        dialogs.files.push_back(QString::fromStdString(dir.File(name)));
        dialogs.shown.clear();
        list.Button2Click();
    }
    QString ReportText(const std::string& name)
    {
        dialogs.files.push_back(QString::fromStdString(dir.File(name)));
        dialogs.shown.clear();
        open.ReportItem->trigger();
        QProcess p;
        // The "-" sends the extracted text to standard output, where it is read back as UTF-8.
        p.start("pdftotext", {QString::fromStdString(dir.File(name)), "-"});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(HandInTest, ASaveWritesTheRecordBesideAndSaysBothFiles)
{
    SaveAs("保存.csv");
    const std::string record = dir.File("保存.修正記録.csv");
    ASSERT_TRUE(fs::exists(record));
    ASSERT_EQ(dialogs.shown.size(), 2);  // the save dialog, then what was done
    EXPECT_TRUE(dialogs.shown[1].startsWith("message|保存|保存しました．"));
    EXPECT_TRUE(dialogs.shown[1].contains(QString::fromStdString(dir.File("保存.csv"))));
    EXPECT_TRUE(dialogs.shown[1].contains(QString::fromStdString(record)));
    std::ostringstream out, err;
    // The saved file and its record are checked against each other from the original, so the
    // record must account for both corrections.
    EXPECT_EQ(cli::Verify(original, dir.File("保存.csv"), record, out, err), cli::kSame) << out.str() << err.str();

    // Turned off, the next save writes the file alone, and so do the runs
    // after this one.
    ASSERT_TRUE(open.RecordItem->isChecked());
    open.RecordItem->trigger();
    EXPECT_FALSE(KeptRecordOption());
    list.Session().Type(1, 1, "7");
    SaveAs("二.csv");
    EXPECT_TRUE(fs::exists(dir.File("二.csv")));
    EXPECT_FALSE(fs::exists(dir.File("二.修正記録.csv")));
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[1].startsWith("message|保存|保存しました．"));
    EXPECT_FALSE(dialogs.shown[1].contains(QString::fromUtf8("修正記録")));
    // A second program stands for the next run: the menu's tick and the list window's flag must
    // both follow the kept option.
    TProgram next;
    EXPECT_FALSE(next.Windows.Open->RecordItem->isChecked());
    EXPECT_FALSE(next.Windows.DataList->withRecord);
}

TEST_F(HandInTest, TheReportNamesTheSavedFileOnlyWhileTheRecordIsWhatItHolds)
{
    const QString unsaved = ReportText("一.pdf");
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_TRUE(dialogs.shown[0].startsWith("save|"));
    EXPECT_TRUE(dialogs.shown[0].contains(QString::fromUtf8("計測.修正報告書.pdf")));
    EXPECT_TRUE(dialogs.shown[1].startsWith("message|修正報告書|修正報告書を保存しました．"));
    EXPECT_TRUE(unsaved.contains(QString::fromUtf8("未保存")));
    EXPECT_TRUE(unsaved.contains(QString::fromUtf8("スパイク")));

    // Saved without its record: the report takes the file's hash itself.
    open.RecordItem->trigger();
    SaveAs("保存.csv");
    const QString saved = ReportText("二.pdf");
    EXPECT_FALSE(saved.contains(QString::fromUtf8("未保存")));
    EXPECT_TRUE(saved.contains(QString::fromStdString(dir.File("保存.csv"))));
    QProcess sha;
    sha.start("sha256sum", {QString::fromStdString(dir.File("保存.csv"))});
    sha.waitForFinished();
    // sha256sum prints the 64 hex digits first and the file name after them, so only the digits
    // are compared.
    EXPECT_TRUE(saved.contains(QString::fromUtf8(sha.readAllStandardOutput()).left(64)));

    // One edit after the save is enough to make the report call the record unsaved again.
    list.Session().Type(1, 2, "8");
    EXPECT_TRUE(ReportText("三.pdf").contains(QString::fromUtf8("未保存")));
    list.UndoClick();  // back to what the file holds
    EXPECT_FALSE(ReportText("四.pdf").contains(QString::fromUtf8("未保存")));
}

// No fixture here, because its SetUp loads a record. The single entry in shown also proves that no
// save dialog came before the warning.
TEST(HandInWithoutARecord, TheReportSaysThereIsNoRecord)
{
    test::FakeDialogs dialogs;
    test::StateFolder state;
    TProgram program;
    program.Windows.Open->ReportItem->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1);
    EXPECT_EQ(dialogs.shown[0], QString::fromUtf8("warning|修正報告書|データファイルが読み込まれていません．"));
}

}  // namespace
}  // namespace trevalon
