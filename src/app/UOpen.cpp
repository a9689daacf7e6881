#include "UOpen.h"

#include "app/UOpenTexts.h"
#include "app/UVersion.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "editor/DataTableModel.h"
#include "editor/UDatalist.h"
#include "graph/MyGraph.h"
#include "examine/USimuDel.h"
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
#include <QPushButton>
#include <cmath>

namespace trevalon {

namespace {
namespace text = open_text;

QString T(const char* s) { return QString::fromUtf8(s); }

}  // namespace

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

bool TOpen::LoadFile(const QString& path)
{
    TMeasureSet& data = *w_.Data;
    // The record is read into a fresh data set and swapped in only when
    // complete: a refused or cancelled file leaves everything as it was.
    TMeasureSet fresh;
    const std::string bytes = QFile::encodeName(path).toStdString();
    bool complete = false;
    try {
        complete = RunWithProgress(this, T(text::kLoading), [&](const ProgressFn& progress) {
            complete = ReadRecord(bytes, fresh, progress) == ReadStatus::Done;
        });
    } catch (const RecordError& e) {
        Dialogs().Warning(this, QString::fromUtf8(e.what()), T(text::kReadErrorCaption));
        return false;
    }
    if (!complete) return false;
    w_.DataList->Model()->BeginReset();
    data.TakeRecord(std::move(fresh));
    w_.DataList->Model()->EndReset();
    w_.DataList->RecordLoaded();

    data.SetFileName(QFile::encodeName(QFileInfo(path).fileName()).toStdString());
    Label4->SetText(path);
    w_.DataList->Label1->SetText(path);
    const QString channels = QString::number(data.ChannelCount()) + T(text::kChannels);
    w_.DataList->Label2->SetText(channels);
    Label6->SetText(channels);
    ShowDataCount();
    ShowBeside(w_.DataList, this, MyGraph1);
    Panel1->setEnabled(true);
    data.SetLoaded(true);
    Button3->setEnabled(true);
    UpDown1->SetRange(UpDown1->Min(), data.ChannelCount());
    UpDown2->SetRange(UpDown2->Min(), data.ChannelCount());
    StepWindow.Reset(data.DataCount());
    SetBoxInteger(Edit3, data.DataCount());
    w_.SimuDel->RecordLoaded();
    data.SetModified(false);
    w_.DataList->Label5->SetText("");
    BtnEraise->setEnabled(true);
    MyGraph1->Clear(kWhite);
    MyGraph1->DrawWaku();
    Image2->show();
    return true;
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
    if (!OpenDocument(HelpPath())) Dialogs().Warning(this, T(text::kHelpFailed), T(text::kHelpCaption));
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

// --- Channels, step window and graph ------------------------------------------

bool TOpen::StepUsable(int step)
{
    if (step >= 1) return true;
    Dialogs().Warning(this, T(text::kStepBelowOne), T(text::kWindowError));
    return false;
}

void TOpen::Button3Click()
{
    Step = BoxInteger(Edit4);
    // A window outside the record is never read: refuse a step or a first
    // data number below 1 before anything is drawn.
    if (!StepUsable(Step)) return;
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
    DrawStepWindow();
    const int n = w_.Data->DataCount();
    int next = BoxInteger(Edit2) + Step;
    if (next > n) {
        Beep();
        next = 1;
    }
    int last = next + Step - 1;
    if (last > n) last = n;
    SetBoxInteger(Edit2, next);
    SetBoxInteger(Edit3, last);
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

}  // namespace

void TOpen::DrawStepWindow()
{
    const TMeasureSet& data = *w_.Data;
    TStepWindow& sw = StepWindow;
    if (!DrawChannels()) return;

    sw.firstData = BoxInteger(Edit2);
    if (BoxInteger(Edit3) > data.DataCount()) SetBoxInteger(Edit3, data.DataCount());
    sw.lastData = BoxInteger(Edit3);
    Label18->SetText(Edit2->text() + T(text::kTilde) + Edit3->text());
    sw.count = sw.lastData - sw.firstData + 1;
    const int count = std::max(sw.count, 0);
    if (static_cast<int>(sw.y.size()) < count) sw.Reset(data.DataCount());

    for (int i = 0; i < count; ++i) {
        sw.y[i] = static_cast<float>(StrictNumber(data.ValueText(sw.commonChannel, sw.firstData + i)));
        sw.magnitudes[i] = std::fabs(sw.y[i]);
    }
    MyGraph1->YScaleUnit(sw.count, sw.magnitudes.data());
    MyGraph1->VValueY = 2 * MyGraph1->VValueY;
    MyGraph1->SValueY = -2 * MyGraph1->VValueY;
    MyGraph1->TitleY = AxisTitle(data.Header(sw.commonChannel));
    MyGraph1->DrawWaku();

    for (int r = sw.firstChannel; r <= sw.lastChannel; ++r) {
        if (r == sw.commonChannel) continue;
        MyGraph1->Canvas().SetPenColor(data.Colour(r));
        for (int i = 0; i < count; ++i) {
            const std::string_view value = data.ValueText(r, sw.firstData + i);
            sw.x[i] = value.empty() ? 0.0f : static_cast<float>(StrictNumber(value));
            sw.magnitudes[i] = std::fabs(sw.x[i]);
        }
        MyGraph1->XScaleUnit(sw.count, sw.magnitudes.data());
        MyGraph1->VValueX = 2 * MyGraph1->VValueX;
        MyGraph1->SValueX = -2 * MyGraph1->VValueX;
        MyGraph1->TitleX = "";
        if (sw.firstChannel == sw.lastChannel) {
            MyGraph1->TitleX = AxisTitle(data.Header(r));
            MyGraph1->DrawWaku();
            MyGraph1->Canvas().SetPenColor(data.Colour(r));
        }
        MyGraph1->DrawGraph(sw.count, sw.x.data(), sw.y.data());
    }
}

void TOpen::Button5Click()
{
    const int step = BoxInteger(Edit4);
    int s = BoxInteger(Edit2) - 2 * step;
    BoxInteger(Edit3);  // must hold a whole number; its value is not used
    if (!StepUsable(step)) return;
    if (s <= 0) {
        Beep();
        s = 1;
    }
    int e = s + BoxInteger(Edit4) - 1;
    if (e >= w_.Data->DataCount()) e = w_.Data->DataCount();
    SetBoxInteger(Edit2, s);
    SetBoxInteger(Edit3, e);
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
    Button4Click();
    Button3Click();
}

void TOpen::UpDown1Click()
{
    Button4Click();
    Button3Click();
}

void TOpen::ChooseStep(QAction* item, int step)
{
    item->setChecked(true);
    Edit4->setText(item->text());
    Step = step;
}

}  // namespace trevalon
