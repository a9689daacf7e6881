// The main window: loading a record and the list of recent ones.
#include "UOpen.h"

#include "app/DialogFolder.h"
#include "app/Kept.h"
#include "app/UOpenTexts.h"
#include "data/MeasureSet.h"
#include "editor/Journal.h"
#include "editor/ChangeBrowser.h"
#include "editor/Opening.h"
#include "editor/RecordedChanges.h"
#include "editor/UDatalist.h"
#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "graph/MyGraph.h"
#include "toolkit/Controls.h"
#include "toolkit/Guard.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"
#include "toolkit/Progress.h"

#include <QFile>
#include <QTableView>
#include <QHeaderView>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <utility>

namespace trevalon {

namespace {
namespace text = open_text;
// One line beside the credit; the whole of it on the pointer.
template <typename Label>
void ShowNote(Label* note, const QString& line)
{
    note->SetText(note->fontMetrics().elidedText(line, Qt::ElideRight, TOpen::kReadNoteWidth));
    note->setToolTip(line);
}
}  // namespace

// --- Loading ------------------------------------------------------------------

void TOpen::LoadRecord()
{
    if (!ConfirmLoad()) return;
    const QString path = Dialogs().OpenFile(this, T(text::kFilter));
    if (path.isEmpty()) return;
    LoadFile(path);
}

bool TOpen::ConfirmLoad()
{
    return !w_.Data->Modified() || Dialogs().Question(this, T(text::kConfirmLoad), T(text::kConfirmCaption));
}

bool TOpen::LoadFile(const QString& path, TRecovery recovery)
{
    TMeasureSet& data = *w_.Data;
    numbers_.Clear();  // before reading, so the old numbers and the new record never meet in memory
    // The record is read into a data set of its own and swapped in only when
    // complete: a refused or cancelled file leaves everything as it was.
    TRecordOpening opening(w_.Journal);
    TOpened opened;
    RunWithProgress(this, T(text::kLoading), [&](const ProgressFn& progress) {
        opened = opening.Open(QFile::encodeName(path).toStdString(), progress);
    });
    switch (opened.outcome) {
    case TOpened::Outcome::Read: break;
    case TOpened::Outcome::Cancelled: return false;
    case TOpened::Outcome::Busy: SayBusy(this, path); return false;
    case TOpened::Outcome::Refused:
        Dialogs().Warning(this, QString::fromUtf8(opened.error->what()), T(text::kReadErrorCaption));
        return false;
    }
    TJournal& journal = *w_.Journal;
    const TLeftJournal left =
        DealWithLeftJournal(this, journal.Folder(), opened.realPath, opened.identity, std::move(opened.left));
    if (left.found && recovery == TRecovery::Ask) recovery = AskAboutJournal(this, left.info);
    if (left.found && recovery == TRecovery::Discard) DiscardJournal(this, left.info.path);
    opening.TakeInto(*w_.Session);
    // A corrected file with its correction record beside: the marks held
    // against the original it names.
    TRecordedRead recorded;
    RunWithProgress(this, T(text::kCheckingRecord), [&](const ProgressFn& progress) {
        recorded = ReadRecordedChanges(QFile::encodeName(path).toStdString(), data, progress);
    });
    w_.DataList->Changes().Marks().SetRecorded(std::move(recorded.changes));
    // The box let the load's own showing run first: shown again with the record.
    w_.DataList->Changes().ShowStatus();
    w_.DataList->StringGrid1->viewport()->update();
    w_.DataList->StringGrid1->verticalHeader()->viewport()->update();

    Label4->SetText(path);
    w_.DataList->Label1->SetText(path);
    const QString channels = QString::number(data.ChannelCount()) + T(text::kChannels);
    w_.DataList->Label2->SetText(channels);
    Label6->SetText(channels);
    ShowDataCount();
    ShowReadReport(opened.report, data.Encoding());
    if (!recorded.note.empty()) {
        const QString said = ReadNote->toolTip();
        ShowNote(ReadNote, (said.isEmpty() ? QString() : said + T(text::kReadNoteJoin)) + QString::fromUtf8(recorded.note));
    }
    ShowDataList();
    Panel1->setEnabled(true);
    Button3->setEnabled(true);
    DataTableItem->setEnabled(true);
    UpDown1->SetRange(UpDown1->Min(), data.ChannelCount());
    UpDown2->SetRange(UpDown2->Min(), data.ChannelCount());
    StepWindow.Reset(data.DataCount());
    movesSinceDrawn_.Clear();
    SetBoxInteger(Edit3, data.DataCount());
    w_.SimuDel->RecordLoaded();
    w_.Spikes->RecordLoaded();
    BtnEraise->setEnabled(true);
    // The graph as before the first load: no titles, scales or view of the last record.
    view_.Reset();
    static_cast<GraphModel&>(*MyGraph1) = laidOutGraph_;
    Label18->SetText("");
    MyGraph1->Clear(kWhite);
    MyGraph1->DrawWaku();
    Image2->show();
    // The changes left unsaved, made again: the record is modified, the
    // history holds them.
    if (left.found && recovery == TRecovery::Restore) RestoreJournal(this, left.info, *w_.Session, journal);
    redraw_ = TRedraw::None;  // a record just loaded shows its empty frame
    AddRecent(path);
    cursor_ = -1;
    MyGraph1->SetCursorMark({});
    StartDialogsBeside(path);  // the open and save dialogs start in its folder
    return true;
}

void TOpen::ShowReadReport(const TReadReport& report, TextEncoding encoding)
{
    // Where in the record a line is: a data number, or a header line.
    const auto where = [](uint64_t line) {
        return line > TMeasureSet::kHeaderRows ? T(text::kReadAtData).arg(line - TMeasureSet::kHeaderRows)
                                               : T(text::kReadAtHeader).arg(line);
    };
    QStringList said;
    const auto tally = [&](const char* words, const TReadReport::Tally& t) {
        if (t.count > 0) said << T(words).arg(t.count).arg(where(t.firstLine));
    };
    tally(text::kReadLongLines, report.longLines);
    tally(text::kReadShortLines, report.shortLines);
    tally(text::kReadInnerCrs, report.innerCrs);
    if (report.endLine > 0) said << T(text::kReadAfterEnd).arg(report.bytesAfterEnd).arg(where(report.endLine));
    QStringList parts;
    if (encoding == TextEncoding::Utf8) parts << T(text::kReadUtf8);  // Shift-JIS, the usual, goes unsaid
    if (!said.isEmpty()) parts << T(text::kReadReport) + said.join(T(text::kReadJoin));
    const QString line = parts.join(T(text::kReadNoteJoin));
    ShowNote(ReadNote, line);
}

void TOpen::ShowDataList()
{
    // The controls left of the graph stay in sight whatever the screen.
    const QPoint client = centralWidget()->mapToGlobal(QPoint(0, 0));
    const QRect frame = frameGeometry();
    const QRect controls(frame.topLeft(), QPoint(client.x() + kControlsRight, frame.bottom()));
    const QRect graph(MyGraph1->mapToGlobal(QPoint(0, 0)), MyGraph1->size());
    const int narrowest = FrameSize(this, QSize(TDataList::kMinimumClientWidth, 0)).width();
    ShowBeside(w_.DataList, this, controls, graph, narrowest);
}

void TOpen::DataTableItemClick()
{
    ShowDataList();
    w_.DataList->raise();
    w_.DataList->activateWindow();
}

void TOpen::ShowDataCount()
{
    const QString count = QString::number(w_.Data->DataCount()) + T(text::kData);
    Label7->SetText(count);
    w_.DataList->Label3->SetText(count);
}

// --- Recent records ----------------------------------------------------------

void TOpen::AddRecent(const QString& path)
{
    recent_.Add(QFileInfo(path).absoluteFilePath().toStdString());
    ShowRecent();
}

void TOpen::OpenRecent(const QString& path)
{
    if (!ConfirmLoad()) return;
    if (!QFileInfo(path).isFile()) {
        recent_.Remove(path.toStdString());
        ShowRecent();
        Dialogs().Warning(this, T(text::kRecentMissing).arg(path), T(text::kReadErrorCaption));
        return;
    }
    LoadFile(path);
}

void TOpen::ClearRecent()
{
    recent_.Clear();
    ShowRecent();
}

void TOpen::ShowRecent()
{
    KeepRecentFiles(recent_.Paths());
    RecentMenu->clear();
    int number = 0;
    for (const std::string& kept : recent_.Paths()) {
        const QString path = QString::fromStdString(kept);
        const QString label = RecentMenuLabel(kept);
        QAction* item = RecentMenu->addAction(QString("&%1 %2").arg(++number).arg(label));
        connect(item, &QAction::triggered, this, [this, path] { Guard(this, [&] { OpenRecent(path); }); });
    }
    if (recent_.Paths().empty()) RecentMenu->addAction(T(text::kMenuNoRecent))->setEnabled(false);
    RecentMenu->addSeparator();
    RecentMenu->addAction(ClearRecentItem);
    ClearRecentItem->setEnabled(!recent_.Paths().empty());
}

}  // namespace trevalon
