// The main window: the correction record's option and the correction
// report under "ファイル".
#include "UOpen.h"

#include "app/UOpenTexts.h"
#include "data/FileIdentity.h"
#include "data/MeasureSet.h"
#include "data/PosixFiles.h"
#include "data/Record.h"
#include "data/SafeSave.h"
#include "data/Sha256.h"
#include "editor/EditSession.h"
#include "editor/RecordBeside.h"
#include "editor/UDatalist.h"
#include "report/CorrectionReport.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"
#include "toolkit/RecordOption.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace trevalon {

namespace {
namespace text = open_text;

// Path bytes and QString go through Qt's file name coding both ways, FileBytes back and Shown out,
// so a name put in a dialog still finds the same file.
QString Shown(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string FileBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The file last saved, its SHA-256 taken now when the save took none and
// the file is as it was written; null when the record is not saved.
std::optional<TFileFacts> SavedFacts(const TDataList& list)
{
    // SavedFile gives null while there is no saved file, and the report then goes without one.
    const TFileFacts* saved = list.SavedFile();
    if (!saved) return std::nullopt;
    // A copy is filled in, so the facts the list holds keep their empty hash.
    TFileFacts facts = *saved;
    if (facts.sha256.empty()) {
        std::string hex;
        uint64_t size = 0;
        int err = 0;
        TFileIdentity now;
        // Size and modification time must both match the recorded ones before the hash is taken,
        // or it would describe other contents than those saved.
        const bool same = FileIdentityOf(facts.path, now) && now.size == facts.size && now.modifiedNs == facts.modifiedNs;
        // The size counted while hashing is compared too: saved as 1000 bytes but read as 1200,
        // the file changed in between and no facts are given.
        if (!same || !Sha256OfFile(facts.path, hex, size, err) || size != facts.size) return std::nullopt;
        facts.sha256 = hex;
    }
    return facts;
}

}  // namespace

void TOpen::RecordItemClick()
{
    // The item has already toggled when this runs, so its check state is the new choice.
    const bool on = RecordItem->isChecked();
    KeepRecordOption(on);
    w_.DataList->withRecord = on;
}

void TOpen::ReportClick()
{
    const TMeasureSet& data = *w_.Data;
    if (!data.Loaded()) {
        Dialogs().Warning(this, T(text::kReportNoRecord), T(text::kReportCaption));
        return;
    }
    const TMeasureSet::LoadedFrom& from = data.LoadedFile();
    QString proposed = Shown(from.path.empty() ? data.FileName() : from.path);
    const QFileInfo loaded(proposed);
    // Only the last suffix is dropped: run.1.csv proposes run.1.修正報告書.pdf in the folder of the
    // loaded file.
    proposed = loaded.dir().filePath(loaded.completeBaseName() + T(text::kReportName));
    const QString chosen = Dialogs().SaveFile(this, T(text::kReportFilter), proposed);
    if (chosen.isEmpty()) return;

    TCorrectionFacts base;
    base.original = {from.path, from.size, data.LoadedSha256(), from.modifiedNs};
    const std::optional<TFileFacts> saved = SavedFacts(*w_.DataList);
    // Without saved facts base.saved stays at its defaults, and the has_value argument below tells
    // GatherReport so.
    if (saved) base.saved = *saved;
    base.savedAtMs = NowMillis();
    base.login = LoginName();
    base.host = HostName();
    base.program = ProgramText();
    const TReportFacts facts = GatherReport(*w_.Session, data.FileName(), base, saved.has_value());
    QByteArray pdf;
    const bool made = RunWithProgress(this, T(text::kReportMaking), [&](const ProgressFn& progress) {
        // The whole PDF is built in memory first. The answer of progress is handed back to the
        // maker, which lets a cancel reach it.
        pdf = CorrectionReportPdf(facts, data, [&](int done, int total) {
            return progress(static_cast<uint64_t>(done), static_cast<uint64_t>(total));
        });
    });
    // No file has been touched yet, so a cancelled or empty report leaves whatever stood under the
    // chosen name.
    if (!made || pdf.isEmpty()) return;
    try {
        const std::string file = SaveSafely(
            FileBytes(chosen), [&] { return static_cast<uint64_t>(pdf.size()); },
            [&](int fd) {
                if (!WriteAll(fd, std::string_view(pdf.constData(), static_cast<size_t>(pdf.size()))))
                    throw IoFailure{errno};
            });
        // The path shown is the one SaveSafely returned, not the one chosen in the dialog.
        Dialogs().Message(this, T(text::kReportDone).arg(Shown(file)), T(text::kReportCaption));
    } catch (const RecordError& e) {
        Dialogs().Warning(this, QString::fromUtf8(e.what()), T(text::kReportErrorCaption));
    }
}

}  // namespace trevalon
