#include "UOpen.h"

#include "app/Kept.h"
#include "app/UHelp.h"
#include "app/UOpenTexts.h"
#include "app/UVersion.h"
#include "app/WindowDrawing.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "editor/DataTableModel.h"
#include "editor/Journal.h"
#include "editor/Opening.h"
#include "editor/UDatalist.h"
#include "graph/MyGraph.h"
#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "toolkit/Controls.h"
#include "toolkit/DataFiles.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"
#include "toolkit/Progress.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace trevalon {

namespace {
namespace text = open_text;

QString T(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TOpen::~TOpen() { w_.Session->RemoveListener(this); }

// --- Loading and exit --------------------------------------------------------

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
        opened.journalLeft ? FindLeftJournal(this, journal.Folder(), opened.realPath, opened.identity) : TLeftJournal{};
    if (left.found && recovery == TRecovery::Ask) recovery = AskAboutJournal(this, left.info);
    if (left.found && recovery == TRecovery::Discard) DiscardJournal(left.info.path);
    opening.TakeInto(*w_.Session);

    Label4->SetText(path);
    w_.DataList->Label1->SetText(path);
    const QString channels = QString::number(data.ChannelCount()) + T(text::kChannels);
    w_.DataList->Label2->SetText(channels);
    Label6->SetText(channels);
    ShowDataCount();
    ShowReadReport(opened.report);
    ShowDataList();
    Panel1->setEnabled(true);
    Button3->setEnabled(true);
    UpDown1->SetRange(UpDown1->Min(), data.ChannelCount());
    UpDown2->SetRange(UpDown2->Min(), data.ChannelCount());
    StepWindow.Reset(data.DataCount());
    movesSinceDrawn_.Clear();
    SetBoxInteger(Edit3, data.DataCount());
    w_.SimuDel->RecordLoaded();
    w_.Spikes->RecordLoaded();
    BtnEraise->setEnabled(true);
    view_.Reset();
    MyGraph1->ViewX = MyGraph1->ViewY = {};
    MyGraph1->Clear(kWhite);
    MyGraph1->DrawWaku();
    Image2->show();
    // The changes left unsaved, made again: the record is modified, the
    // history holds them.
    if (left.found && recovery == TRecovery::Restore) RestoreJournal(this, left.info, *w_.Session, journal);
    redraw_ = Redraw::None;  // a record just loaded shows its empty frame
    AddRecent(path);
    return true;
}

void TOpen::ShowReadReport(const TReadReport& report)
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
    const QString line = said.isEmpty() ? QString() : T(text::kReadReport) + said.join(T(text::kReadJoin));
    // One line beside the credit; the whole of it on the pointer.
    ReadNote->SetText(ReadNote->fontMetrics().elidedText(line, Qt::ElideRight, kReadNoteWidth));
    ReadNote->setToolTip(line);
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

void TOpen::ShowDataCount()
{
    const QString count = QString::number(w_.Data->DataCount()) + T(text::kData);
    Label7->SetText(count);
    w_.DataList->Label3->SetText(count);
}

bool TOpen::ConfirmExit()
{
    return !w_.Data->Modified() || Dialogs().Question(this, T(text::kConfirmExit), T(text::kConfirmCaption));
}

void TOpen::ExitProgram()
{
    if (!ConfirmExit()) return;
    w_.Journal->Close();  // nothing unsaved is wanted: no journal, no lock left
    closing_ = true;
    close();
    RequestQuit();
}

void TOpen::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    bool leave = false;
    Guard(this, [&] { leave = ConfirmExit(); });
    if (!leave) {
        event->ignore();
        return;
    }
    w_.Journal->Close();
    closing_ = true;
    event->accept();
    RequestQuit();
}

void TOpen::Panel1Click()
{
    if (!w_.Data->Loaded()) Label4->SetText(T(text::kNoFile));
}

QString TOpen::HelpPath() const
{
    // The start-up folder's page, else the one installed with the program.
    const QString page = "help/trevalon_readme.htm";
    const QString startup = StartupDirectory + "/" + page;
    const QString installed = InstalledDataFile(page);
    return QDir::toNativeSeparators(!QFileInfo::exists(startup) && QFileInfo::exists(installed) ? installed : startup);
}

void TOpen::N7Click()
{
    const QString page = HelpPath();
    if (!QFileInfo(page).isFile()) {
        Dialogs().Warning(this, T(text::kHelpMissing).arg(page), T(text::kHelpCaption));
        return;
    }
    bool opened = false;
    {
        const BusyCursor busy;  // a browser may take seconds to come up
        opened = OpenDocument(page);
    }
    if (!opened) help_->ShowPage(page);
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
        QString label = path;
        label.replace("&", "&&");
        QAction* item = RecentMenu->addAction(QString("&%1 %2").arg(++number).arg(label));
        connect(item, &QAction::triggered, this, [this, path] { Guard(this, [&] { OpenRecent(path); }); });
    }
    if (recent_.Paths().empty()) RecentMenu->addAction(T(text::kMenuNoRecent))->setEnabled(false);
    RecentMenu->addSeparator();
    RecentMenu->addAction(ClearRecentItem);
    ClearRecentItem->setEnabled(!recent_.Paths().empty());
}

void TOpen::N8Click()
{
    w_.Version->show();
    w_.Version->raise();
}

void TOpen::BtnEraiseClick()
{
    w_.SimuDel->Open();
}

void TOpen::AfterChange(const TChange& change)
{
    if (change.rows.kind != TRowChange::Kind::None || change.failed) ShowDataCount();
    // The graph shows the samples as drawn: a click on one finds where it
    // is now.
    if (change.cause != TChange::Cause::Loaded && !change.failed) movesSinceDrawn_.Add(change.rows);
    if (change.failed) return;
    // A value corrected is shown in the last window drawn; a change undone
    // or redone, or spikes repaired, where a window is drawn.
    Redraw wanted = Redraw::None;
    if (change.cause == TChange::Cause::Undone || change.cause == TChange::Cause::Redone) {
        wanted = Redraw::IfDrawn;
    } else if (change.cause == TChange::Cause::Made) {
        switch (change.kind) {
        case EditKind::Point:
        case EditKind::Rows:
        case EditKind::Addition:
        case EditKind::Restore: wanted = Redraw::Always; break;
        case EditKind::Spikes: wanted = Redraw::IfDrawn; break;
        default: break;
        }
    }
    redraw_ = std::max(redraw_, wanted);
}

void TOpen::ShowChanges()
{
    switch (std::exchange(redraw_, Redraw::None)) {
    case Redraw::Always: Redisplay(); break;
    case Redraw::IfDrawn: Refresh(); break;
    case Redraw::None: break;
    }
}

void TOpen::Marked(TMark mark)
{
    // The exit button goes off with every correction and on with a save,
    // or when the history comes back to what the file holds.
    if (mark == TMark::Correction) Button2->setEnabled(false);
    if (mark == TMark::Saved || mark == TMark::BackToClean) Button2->setEnabled(true);
}

void TOpen::PickChanged(TPickEvent event)
{
    if (event == TPickEvent::Picked) Button7->setEnabled(true);
    if (event == TPickEvent::Missed || event == TPickEvent::Disarmed || event == TPickEvent::Removed ||
        event == TPickEvent::Loaded)
        Button7->setEnabled(false);
}

// --- Channels, step window and graph ------------------------------------------

bool TOpen::StepUsable(int step)
{
    if (step >= 1) return true;
    Dialogs().Warning(this, T(text::kStepBelowOne), T(text::kWindowError));
    return false;
}

TOpen::DrawingScope::DrawingScope(TOpen& open) : open_(open)
{
    if (open_.drawingScopes_++ > 0) return;
    TOpen& o = open_;
    const TStepWindow& sw = o.StepWindow;
    o.snapshot_.reset(new DrawingSnapshot{o.Edit2->text(), o.Edit3->text(), o.Label18->text(),
                                          TStepWindow{sw.commonChannel, sw.firstData, sw.lastData, sw.firstChannel,
                                                      sw.lastChannel, sw.count, {}, {}, {}},
                                          *o.MyGraph1, o.MyGraph1->Canvas().Image(),
                                          o.MyGraph1->Canvas().PenColor(), o.view_, o.drawn_});
}

TOpen::DrawingScope::~DrawingScope()
{
    if (--open_.drawingScopes_ == 0) open_.snapshot_.reset();
}

void TOpen::RestoreDrawing()
{
    if (!snapshot_) return;
    const DrawingSnapshot& s = *snapshot_;
    Edit2->setText(s.edit2);
    Edit3->setText(s.edit3);
    Label18->SetText(s.label18);
    TStepWindow& sw = StepWindow;
    sw.commonChannel = s.window.commonChannel;
    sw.firstData = s.window.firstData;
    sw.lastData = s.window.lastData;
    sw.firstChannel = s.window.firstChannel;
    sw.lastChannel = s.window.lastChannel;
    sw.count = s.window.count;
    static_cast<GraphModel&>(*MyGraph1) = s.graph;
    MyGraph1->Canvas().Image() = s.picture;
    MyGraph1->Canvas().SetPenColor(s.pen);
    view_ = s.view;
    drawn_ = s.drawn;
    MyGraph1->update();
}

void TOpen::Button3Click()
{
    DrawingScope scope(*this);
    const int step = BoxInteger(Edit4);
    // A window outside the record is never read: refuse a step or a first
    // data number below 1 before anything is drawn.
    if (!StepUsable(step)) return;
    Step = step;
    try {
        if (StrictInteger(ToSjisLenient(Edit2->text())) < 1) {
            Dialogs().Warning(this, T(text::kFirstBelowOne), T(text::kWindowError));
            return;
        }
    } catch (const ConversionError&) {
        // Reported where the box is read in its turn.
    }
    StepWindow.commonChannel = UpDown2->Position();
    MyGraph1->Clear(kWhite);
    if (!DrawStepWindow()) {
        RestoreDrawing();
        return;
    }
    // In 64 bits: a typed first data number near the top of int plus the
    // step would overflow.
    const int n = w_.Data->DataCount();
    int64_t next = int64_t{BoxInteger(Edit2)} + Step;
    if (next > n) {
        Beep();
        next = 1;
    }
    const int64_t last = std::min<int64_t>(next + Step - 1, n);
    SetBoxInteger(Edit2, static_cast<int>(next));
    SetBoxInteger(Edit3, static_cast<int>(last));
    Image2->hide();
}

bool TOpen::DrawChannels()
{
    const ChannelChoice choice = ChooseChannels(RadioGroup1->ItemIndex() == 1, UpDown1->Position(),
                                                RadioGroup2->ItemIndex(), w_.Data->ChannelCount());
    StepWindow.firstChannel = choice.first;
    StepWindow.lastChannel = choice.last;
    if (!choice.ok) Dialogs().Warning(this, T(text::kRangeError), T(text::kRangeCaption));
    return choice.ok;
}

namespace {

// The conversion error of the text the drawing stopped at.
[[noreturn]] void Refuse(const TMeasureSet& data, int channel, int k)
{
    throw ConversionError(ConversionError::Kind::Float, data.ValueText(channel, k));
}

}  // namespace

bool TOpen::DrawStepWindow()
{
    const TMeasureSet& data = *w_.Data;
    TStepWindow& sw = StepWindow;
    if (!DrawChannels()) return true;

    sw.firstData = BoxInteger(Edit2);
    if (BoxInteger(Edit3) > data.DataCount()) SetBoxInteger(Edit3, data.DataCount());
    sw.lastData = BoxInteger(Edit3);
    Label18->SetText(Edit2->text() + T(text::kTilde) + Edit3->text());
    // Only data 1 .. N are read: the last is at most N, and a first below 1
    // was refused before the drawing (Button3Click).
    sw.count = sw.firstData >= 1 ? WindowCount(sw.firstData, sw.lastData) : 0;
    // Zoom and pan hold only while this window is drawn again for a change
    // shown in place.
    const DrawnWindow drawn{sw.firstData, Step, sw.firstChannel, sw.lastChannel, sw.commonChannel};
    if (!keepView_ || drawn != drawn_) view_.Reset();
    drawn_ = drawn;
    return PlotStepWindow();
}

bool TOpen::PlotStepWindow()
{
    redraw_ = Redraw::None;  // whatever drawing comes shows the record as it is
    const TMeasureSet& data = *w_.Data;
    TStepWindow& sw = StepWindow;
    if (static_cast<int>(sw.y.size()) < sw.count) {
        sw.x.resize(static_cast<size_t>(sw.count));
        sw.y.resize(static_cast<size_t>(sw.count));
        sw.magnitudes.resize(static_cast<size_t>(sw.count));
    }
    std::vector<int> plotted;
    for (int r = sw.firstChannel; r <= sw.lastChannel; ++r)
        if (r != sw.commonChannel) plotted.push_back(r);

    // Converting and plotting a big window takes a while: the progress box
    // of loading, with cancel.
    const uint64_t plotting = static_cast<uint64_t>(sw.count) * plotted.size();
    return RunWithProgress(this, T(text::kDrawing), [&](const ProgressFn& progress) {
        uint64_t converting = 0;
        const auto converted = [&](uint64_t done, uint64_t total) {
            converting = total;
            return progress(done, total + plotting);
        };
        if (!numbers_.Prepare(data, sw.firstData, sw.count, sw.commonChannel, plotted, converted)) return;
        PlotWindow(plotted, [&](uint64_t done) { return progress(converting + done, converting + plotting); });
    });
}

bool TOpen::PlotWindow(const std::vector<int>& plotted, const std::function<bool(uint64_t)>& progress)
{
    const TMeasureSet& data = *w_.Data;
    TStepWindow& sw = StepWindow;
    const int count = sw.count;
    const TWindowPlan plan{data, numbers_, count, sw.commonChannel, plotted, sw.firstChannel == sw.lastChannel,
                           scaleMode_, view_};
    const TWindowDrawn drawn = DrawWindow(plan, *MyGraph1, MyGraph1->Canvas(), MyGraph1->ScaleErrors(false), progress);
    MyGraph1->update();
    if (drawn.outcome == TWindowDrawn::Outcome::Cancelled) return false;
    // The step window's arrays take the values only when the drawing ends
    // (or stops at a refused text), so a cancelled one leaves them alone.
    movesSinceDrawn_.Clear();  // the arrays hold this record's numbering again
    const WindowNumbers::Column& y = *numbers_.Find(sw.commonChannel);
    const bool refused = drawn.outcome == TWindowDrawn::Outcome::Refused;
    if (refused && drawn.refusedChannel == sw.commonChannel) {
        std::copy_n(y.values, drawn.refusedAt, sw.y.begin());
        Refuse(data, sw.commonChannel, sw.firstData + drawn.refusedAt);
    }
    std::copy_n(y.values, count, sw.y.begin());
    if (drawn.lastDrawn) std::copy_n(numbers_.Find(drawn.lastDrawn)->values, count, sw.x.begin());
    if (refused) {
        // As reading value by value leaves them: the channel before's
        // values, overwritten up to the refused one.
        std::copy_n(numbers_.Find(drawn.refusedChannel)->values, drawn.refusedAt, sw.x.begin());
        Refuse(data, drawn.refusedChannel, sw.firstData + drawn.refusedAt);
    }
    return true;
}

void TOpen::Redisplay()
{
    // A cancelled drawing puts back the boxes written here too.
    DrawingScope scope(*this);
    // Typed numbers: the window is worked out in 64 bits; what is written
    // back lies between 1 and N (or the start when that is above N).
    int64_t s = BoxInteger(Edit2);
    const int64_t t = BoxInteger(Edit4);
    BoxInteger(Edit3);  // must hold a whole number; its value is not used
    if (!StepUsable(static_cast<int>(t))) return;
    s -= t;
    if (s <= 0) s = 1;
    int64_t e = s + t - 1;
    if (e >= w_.Data->DataCount()) e = w_.Data->DataCount();
    SetBoxInteger(Edit2, static_cast<int>(s));
    SetBoxInteger(Edit3, static_cast<int>(e));
    // The change is seen in place: the view holds when this is the window
    // drawn last.
    keepView_ = true;
    struct Release {
        bool& keep;
        ~Release() { keep = false; }
    } release{keepView_};
    Button3Click();
}

void TOpen::Refresh()
{
    if (StepWindow.count > 0) Redisplay();
}

void TOpen::Button5Click()
{
    DrawingScope scope(*this);
    const int first = BoxInteger(Edit2);
    const int step = BoxInteger(Edit4);
    BoxInteger(Edit3);  // must hold a whole number; its value is not used
    if (!StepUsable(step)) return;
    // In 64 bits: twice a typed step overflows int.
    int64_t s = int64_t{first} - 2 * int64_t{step};
    if (s <= 0) {
        Beep();
        s = 1;
    }
    const int64_t e = std::min<int64_t>(s + step - 1, w_.Data->DataCount());
    SetBoxInteger(Edit2, static_cast<int>(s));
    SetBoxInteger(Edit3, static_cast<int>(e));
    Button3Click();
}

void TOpen::Button4Click()
{
    Edit2->setText("1");
    SetBoxInteger(Edit3, Step < w_.Data->DataCount() ? Step : w_.Data->DataCount());
}

void TOpen::RadioGroup1Click()
{
    const bool single = RadioGroup1->ItemIndex() == 1;
    RadioGroup2->setEnabled(!single);
    Edit1->setEnabled(single);
    UpDown1->setEnabled(single);
}

void TOpen::RadioGroup2Click()
{
    DrawingScope scope(*this);
    Button4Click();
    Button3Click();
}

void TOpen::UpDown1Click()
{
    DrawingScope scope(*this);
    Button4Click();
    Button3Click();
}

void TOpen::ChooseStep(QAction* item, int step)
{
    for (QAction* other : {N1001, N2501, N5001, N10001, N25001}) other->setChecked(other == item);
    Edit4->setText(item->text());
    Step = step;
}

}  // namespace trevalon
