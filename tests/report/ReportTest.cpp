// The correction report: the PDF read back by poppler's tools, its texts
// and pages as a reader meets them, its fonts embedded.
#include "report/CorrectionReport.h"

#include "TempDir.h"
#include "cli/SavedWithRecord.h"
#include "data/Record.h"
#include "editor/EditSession.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <string>

namespace trevalon {
namespace {

// A tool's output on the file (pdftotext FILE -, pdffonts FILE, ...).
QString Tool(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    // A tool that does not start, runs past 60 seconds or exits with an error gives its message as
    // the text, so the cause shows up where a test prints that text.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return "(" + tool + " failed: " + p.readAllStandardError() + ")";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each test starts with a four-channel record read from disk and handed to the session. Members
// are built in the order they are declared: original writes its file through dir, and session
// works on data, so each must stay below what it uses.
class ReportTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string original = dir.Write("計測 01.csv", test::SampleRecord(4, 600));
    TMeasureSet data;
    TEditSession session{data};
    TCorrectionFacts base;

    void SetUp() override
    {
        TMeasureSet fresh;
        TFileIdentity identity;
        ASSERT_EQ(ReadRecord(original, fresh, {}, &identity), ReadStatus::Done);
        session.TakeRecord(std::move(fresh));
        // The hash is read from data, which holds the record only once TakeRecord has run.
        base.original = {original, identity.size, data.LoadedSha256(), identity.modifiedNs};
        base.savedAtMs = 1750000000000;
        base.login = "tester";
        base.host = "lab";
        base.program = "TREVALON 5.0";
    }
    // The report as a file, and its text page by page.
    QStringList Pages(const TReportFacts& facts, std::string* path = nullptr)
    {
        const QByteArray pdf = CorrectionReportPdf(facts, data);
        const std::string file = dir.Write("report.pdf", pdf.toStdString());
        if (path) *path = file;
        // pdftotext ends each page with a form feed, so splitting there gives one string per page,
        // and the empty piece after the last one is dropped. With -layout, the cells of a table
        // row stay on one text line, which the row search in the table test relies on.
        return Tool("pdftotext", {"-layout", QString::fromStdString(file), "-"}).split('\f', Qt::SkipEmptyParts);
    }
};

TEST_F(ReportTest, TheRecordsChangesWithTheirReasonsOnNumberedPages)
{
    session.InterpolateRows(2, 39, 41);  // the spike at data 40
    session.SetReason(0, "スパイクの補間");
    session.DeleteRows(100, 129);
    session.SetReason(1, "センサー外れの区間");
    session.AddConstant(3, 200, 260, "0.5", false);
    session.Type(1, 300, "12.3456");
    const TReportFacts facts = GatherReport(session, "計測 01.csv", base, false);
    // Four edits give three stretches, since the deletion is not counted as one: 61 added values
    // (200 to 260, both ends included), 3 interpolated and 1 typed.
    ASSERT_EQ(facts.stretches.size(), 3u);
    EXPECT_EQ(facts.stretches[0].values, 61);  // the addition first, the largest
    std::string path;
    const QStringList pages = Pages(facts, &path);
    ASSERT_GE(pages.size(), 3);
    const QString first = pages[0];
    for (const char* expected : {"修正報告書", "計測 01.csv", "未保存", "tester@lab", "TREVALON 5.0",
                                 "チャンネルごとの概要", "4 チャンネル"}) {
        EXPECT_TRUE(first.contains(QString::fromUtf8(expected))) << expected;
    }
    EXPECT_TRUE(first.contains(QString::fromStdString(base.original.sha256)));
    const QString all = pages.join("\n");
    for (const char* expected : {"行間補間", "スパイクの補間", "センサー外れの区間", "定数=0.5", "区間 1", "区間 3",
                                 "データ番号", "削除した行", "100 ～ 129", "元の値", "修正後の値"}) {
        EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
    }
    // Each page: the record's name above, its number of all below.
    for (int i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(pages[i].contains(QString::fromUtf8("計測 01.csv")));
        // The word boundaries keep longer numbers from passing: on page 1 of 3, neither "11 / 3"
        // nor "1 / 30" matches.
        EXPECT_TRUE(pages[i].contains(QRegularExpression(QString("\\b%1\\s*/\\s*%2\\b").arg(i + 1).arg(pages.size()))));
    }
    // Every font in the file, embedded.
    const QStringList fonts = Tool("pdffonts", {QString::fromStdString(path)}).split('\n', Qt::SkipEmptyParts).mid(2);
    // pdffonts prints two heading lines, which mid(2) drops, leaving a line per font. An empty
    // list must stop the test here, or the loop below would pass without checking a font.
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts) EXPECT_TRUE(font.contains(" yes ")) << font.toStdString();
}

TEST_F(ReportTest, ASavedRecordIsNamedWithItsHash)
{
    session.Type(2, 10, "1.0000");
    // No file is written under this name: the path, size and hash only have to come out in the
    // report as given here, the size with its digits grouped.
    base.saved = {"/data/saved.csv", 123456, std::string(64, 'a'), 0};
    const QString first = Pages(GatherReport(session, "saved.csv", base, true))[0];
    EXPECT_TRUE(first.contains("/data/saved.csv"));
    EXPECT_TRUE(first.contains(QString(64, 'a')));
    EXPECT_TRUE(first.contains("123,456"));
    EXPECT_FALSE(first.contains(QString::fromUtf8("未保存")));
}

// A UTF-8 record's names, units and deleted lines read as they are.
TEST_F(ReportTest, AUtf8RecordsTextsAsTheyAre)
{
    std::string text = "1,2\r\n温度,圧力\r\nx,x\r\n℃,kPa\r\n";
    // Row 20 gets a word in place of its first value, "欠測,40.0", while its neighbours are plain
    // numbers such as "19.0,38.0". Deleting that row below must bring the word into the report as
    // it stood in the file.
    for (int k = 1; k <= 50; ++k)
        text += (k == 20 ? std::string("欠測") : std::to_string(k) + ".0") + "," + std::to_string(2 * k) + ".0\r\n";
    TMeasureSet fresh;
    ASSERT_EQ(ReadRecord(dir.Write("utf8.csv", text), fresh), ReadStatus::Done);
    // Without this check the test could go on with a record read in another encoding and no longer
    // show what its name says.
    ASSERT_EQ(fresh.Encoding(), TextEncoding::Utf8);
    session.TakeRecord(std::move(fresh));
    session.Type(2, 10, "7.0");
    session.DeleteRows(20, 20);
    const QString all = Pages(GatherReport(session, "utf8.csv", base, false)).join("\n");
    for (const char* expected : {"圧力", "kPa", "欠測"}) EXPECT_TRUE(all.contains(QString::fromUtf8(expected))) << expected;
}

// Past the 200 largest stretches a graph each, the rest in a table.
TEST_F(ReportTest, TheStretchesPastTheGraphsAreListedInATable)
{
    // The edits go round channels 1 to 4 on rows 2, 4 and on to 410, within the 600 of the record.
    // Edits of one channel lie 8 rows apart, so none join up and each stays a stretch of one
    // value.
    for (int i = 0; i < 205; ++i) session.Type(1 + i % 4, 2 + 2 * i, "99.5");
    const TReportFacts facts = GatherReport(session, "計測 01.csv", base, false);
    ASSERT_EQ(facts.stretches.size(), 205u);
    const QString all = Pages(facts).join("\n");
    EXPECT_TRUE(all.contains(QString::fromUtf8("区間 200")));
    EXPECT_FALSE(all.contains(QString::fromUtf8("区間 201"))) << "a graph beyond the 200th";
    EXPECT_TRUE(all.contains(QString::fromUtf8("そのほかの区間")));
    // Only the text from the table's heading onward is searched, so numbers in the graph pages do
    // not count.
    const QString rest = all.mid(all.indexOf(QString::fromUtf8("そのほかの区間")));
    // The number must open its line and be followed by another figure. Rows 202 and 204 were
    // edited too, so finding those numbers just anywhere would not show that the stretches are
    // listed.
    for (int n = 201; n <= 205; ++n)
        EXPECT_TRUE(rest.contains(QRegularExpression(QString("(^|\\n)\\s*%1\\s+\\d").arg(n)))) << n;
}

}  // namespace
}  // namespace trevalon
