#include "UOpen.h"

#include "app/Kept.h"
#include "app/UHelp.h"
#include "app/UOpenTexts.h"
#include "app/UVersion.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "editor/DataTableModel.h"
#include "editor/Journal.h"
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
    // The record is read into a fresh data set and swapped in only when
    // complete: a refused or cancelled file leaves everything as it was.
    TMeasureSet fresh;
    const std::string bytes = QFile::encodeName(path).toStdString();
    TJournal& journal = *w_.Journal;
    const std::string real = QFile::encodeName(QFileInfo(path).canonicalFilePath()).toStdString();
    // A record another copy has open is not read at all.
    if (!real.empty() && journal.HeldElsewhere(real)) {
        SayBusy(this, path);
        return false;
    }
    bool complete = false;
    TFileIdentity identity;
    try {
        complete = RunWithProgress(this, T(text::kLoading), [&](const ProgressFn& progress) {
            complete = ReadRecord(bytes, fresh, progress, &identity) == ReadStatus::Done;
        });
    } catch (const RecordError& e) {
        Dialogs().Warning(this, QString::fromUtf8(e.what()), T(text::kReadErrorCaption));
        return false;
    }
    if (!complete) return false;
    // The journal of this record: no other running copy may have it open.
    if (journal.Open(real, identity) == TJournal::OpenResult::Busy) {
        SayBusy(this, path);
        return false;
    }
    const TLeftJournal left = FindLeftJournal(this, journal.Folder(), real, identity);
    if (left.found && recovery == TRecovery::Ask) recovery = AskAboutJournal(this, left.info);
    if (left.found && recovery == TRecovery::Discard) DiscardJournal(this, left.info.path);
    // An empty history, no pick, the table view reset: the session tells
    // every window.
    w_.Session->TakeRecord(std::move(fresh));

    data.SetFileName(QFile::encodeName(QFileInfo(path).fileName()).toStdString());
    Label4->SetText(path);
    w_.DataList->Label1->SetText(path);
    const QString channels = QString::number(data.ChannelCount()) + T(text::kChannels);
    w_.DataList->Label2->SetText(channels);
    Label6->SetText(channels);
    ShowDataCount();
    ShowDataList();
    Panel1->setEnabled(true);
    data.SetLoaded(true);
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
    AddRecent(path);
    return true;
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
        const QString label = RecentMenuLabel(kept);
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

// "name [unit]" of a channel, for an axis title.
std::string AxisTitle(const TChannelHeader& h)
{
    return FromSjis(h.nameText).toStdString() + " [" + FromSjis(h.unitText).toStdString() + "]";
}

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
    // The step window's arrays take the values only when the drawing ends
    // (or stops at a refused text), so a cancelled one leaves them alone.
    const WindowNumbers::Column& y = *numbers_.Find(sw.commonChannel);
    if (const int stop = y.StopAsCommon(count); stop < count) {
        movesSinceDrawn_.Clear();  // the arrays hold this record's numbering again
        std::copy_n(y.values, stop, sw.y.begin());
        Refuse(data, sw.commonChannel, sw.firstData + stop);
    }
    // The scale selection needs only the largest magnitude.
    float largest = y.largest;
    MyGraph1->YScaleUnit(count > 0 ? 1 : 0, &largest);
    MyGraph1->VValueY = 2 * MyGraph1->VValueY;
    MyGraph1->SValueY = -2 * MyGraph1->VValueY;
    const bool fitted = scaleMode_ == ScaleMode::DataRange;
    const auto fit = [&](const WindowNumbers::Column& c, float& start, float& step, int divisions) {
        if (!fitted || count == 0) return;
        const AxisScale s = c.smallest <= c.greatest ? FittedScale(divisions, c.smallest, c.greatest)
                                                     : FittedScale(divisions, 0, 0);
        start = s.start;
        step = s.step;
    };
    fit(y, MyGraph1->SValueY, MyGraph1->VValueY, MyGraph1->NGridY);
    // Drawn in the view when fitted or zoomed; else by the properties alone.
    const bool viewed = fitted || !view_.Whole();
    const auto viewOf = [&](const TGraphView& view, float start, float step, int divisions, bool vertical) {
        if (!viewed) return GraphModel::ViewAxis{};
        return vertical ? view.ApplyY(start, step, divisions) : view.ApplyX(start, step, divisions);
    };
    MyGraph1->ViewY = viewOf(view_, MyGraph1->SValueY, MyGraph1->VValueY, MyGraph1->NGridY, true);
    MyGraph1->TitleY = AxisTitle(data.Header(sw.commonChannel));
    MyGraph1->DrawWaku();

    // The series drawn: the plotted channels before the first one whose
    // reading stops, each on its own horizontal scale.
    GraphModel& graph = *MyGraph1;
    std::vector<const WindowNumbers::Column*> series;
    struct Scale {
        float start, step;  // SValueX, VValueX
        GraphModel::ViewAxis view;
    };
    std::vector<Scale> scales;
    std::vector<TColor> colours;
    int refused = 0;  // the channel whose reading stops; 0: none
    for (int r : plotted) {
        const WindowNumbers::Column& x = *numbers_.Find(r);
        if (x.StopAsPlotted(count) < count) {
            refused = r;
            break;
        }
        largest = x.largest;
        graph.XScaleUnit(count > 0 ? 1 : 0, &largest);
        graph.VValueX = 2 * graph.VValueX;
        graph.SValueX = -2 * graph.VValueX;
        fit(x, graph.SValueX, graph.VValueX, graph.NGridX);
        graph.ViewX = viewOf(view_, graph.SValueX, graph.VValueX, graph.NGridX, false);
        graph.TitleX = "";
        series.push_back(&x);
        scales.push_back({graph.SValueX, graph.VValueX, graph.ViewX});
        colours.push_back(data.Colour(r));
    }
    // One channel has its own frame, with its scale and title.
    if (sw.firstChannel == sw.lastChannel && !series.empty()) {
        graph.TitleX = AxisTitle(data.Header(plotted.front()));
        MyGraph1->DrawWaku();
    }
    const GraphModel model = graph;
    // Zoomed, the series stay within the frame.
    RasterCanvas& canvas = MyGraph1->Canvas();
    struct Unclip {
        RasterCanvas& canvas;
        ~Unclip() { canvas.ClearLineClip(); }
    } unclip{canvas};
    if (MyGraph1->ViewY.zoomed || std::any_of(scales.begin(), scales.end(), [](const Scale& s) { return s.view.zoomed; })) {
        const PlotArea area = PlotAreaOf(model);
        canvas.SetLineClip(area.left, area.bottom - area.height, area.left + area.width + 1, area.bottom + 1);
    }
    // Every series is drawn against the same vertical values: their rows
    // are mapped once.
    std::vector<int> rows(static_cast<size_t>(count));
    const bool rowsNear = model.MapRowsNear(count, y.values, rows.data());
    const bool complete = DrawSeries(
        MyGraph1->Canvas(), colours,
        [&](ICanvas& canvas, int s) {
            GraphModel own = model;
            const Scale& scale = scales[static_cast<size_t>(s)];
            own.SValueX = scale.start;
            own.VValueX = scale.step;
            own.ViewX = scale.view;
            own.DrawGraph(canvas, count, series[static_cast<size_t>(s)]->values, y.values,
                          rowsNear ? rows.data() : nullptr);
        },
        [&](int done) { return progress(static_cast<uint64_t>(done) * static_cast<uint64_t>(count)); });
    MyGraph1->update();
    if (!complete) return false;
    movesSinceDrawn_.Clear();
    std::copy_n(y.values, count, sw.y.begin());
    if (!series.empty()) std::copy_n(series.back()->values, count, sw.x.begin());
    if (refused) {
        // As reading value by value leaves them: the channel before's
        // values, overwritten up to the refused one.
        const WindowNumbers::Column& x = *numbers_.Find(refused);
        const int stop = x.StopAsPlotted(count);
        std::copy_n(x.values, stop, sw.x.begin());
        MyGraph1->Canvas().SetPenColor(data.Colour(refused));  // as if about to draw it
        Refuse(data, refused, sw.firstData + stop);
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
