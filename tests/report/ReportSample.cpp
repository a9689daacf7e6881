// Not a test: writes the correction report of a corrected sample record,
// for a person to render (pdftoppm) and look at.
//   report_sample RECORD OUT.pdf
#include "data/Record.h"
#include "editor/EditSession.h"
#include "examine/Spikes.h"
#include "report/CorrectionReport.h"
#include "toolkit/Fonts.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

using namespace trevalon;

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: report_sample RECORD OUT.pdf\n");
        return 2;
    }
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    TMeasureSet data;
    TEditSession session(data);
    TMeasureSet fresh;
    TFileIdentity identity;
    ReadRecord(argv[1], fresh, {}, &identity);
    session.TakeRecord(std::move(fresh));
    const int n = data.DataCount();
    // SetReason's index follows the order of the edits: 0 is this interpolation, 1 the addition, 2
    // the deletion. Rows are shares of the data count, so with 6000 data this edit covers 600 to
    // 640.
    session.InterpolateRows(2, n / 10, n / 10 + 40);
    session.SetReason(0, "ゼロ点のずれを補間で修正（センサー 2 の配線を確認済み）");
    session.AddConstant(3, n / 4, n / 4 + 200, "-0.25", false);
    session.SetReason(1, "校正値の誤りを訂正");
    session.DeleteRows(n / 2, n / 2 + 99);
    session.SetReason(2, "測定中断の区間");
    // Single points cycle through channels 1, 2 and 3 at rows 97 apart: with 6000 data, 2000, 2097
    // and on to 2485.
    for (int k = 0; k < 6; ++k) session.InterpolatePoint(1 + k % 3, n / 3 + 97 * k);
    TCorrectionFacts base;
    base.original = {argv[1], identity.size, data.LoadedSha256(), identity.modifiedNs};
    base.savedAtMs = 1750000000000;
    base.login = "yamada";
    base.host = "lab-pc";
    base.program = "TREVALON 5.0";
    const QByteArray pdf = CorrectionReportPdf(GatherReport(session, "sample-12ch.csv", base, false), data);
    QFile out(argv[2]);
    // write returns the number of bytes taken, so a short write ends with 1 just as a failed open
    // does.
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) return 1;
    return 0;
}
