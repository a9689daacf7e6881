#include "UOpen.h"

#include "app/Artwork.h"
#include "app/UVersion.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "editor/DataTableModel.h"
#include "editor/UDatalist.h"
#include "graph/MyGraph.h"
#include "examine/USimuDel.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Platform.h"
#include "toolkit/Progress.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <cmath>

namespace trevalon {

// Every text of the main window.
namespace {
namespace text {
const char* const kCaption = "計測データ修正　TREVALON Ver5";
const char* const kFile = "ファイル";
const char* const kFileHint = "データファイル読み込み";
const char* const kInterpolate = "補　間";
const char* const kDeleteIdentical = "同一削除";
const char* const kDeleteIdenticalHint = "連続する同一データ削除";
const char* const kExit = "終　了";
const char* const kLegendHint = "クリックしてチャンネル指定";
const char* const kCredit = "TREVALON Project";
const char* const kFilter = "計測データファイル(*.csv);;すべて(*.*)";
const char* const kChannelSelection = "チャンネル選択";
const char* const kChannelSelectionHint = "表示チャンネル選択";
const char* const kChannelRange = "チャンネル範囲";
const char* const kChannelRangeHint = "チャンネル範囲の選択";
const char* const kCommonAxis = "共通軸";
const char* const kCommonHint = "共通チャンネル指定";
const char* const kChannel = "チャンネル";
const char* const kSingleHint = "特定チャンネル指定";
const char* const kStep = "ステップ";
const char* const kTilde = "～";
const char* const kReset = "リセット";
const char* const kResetHint = "表示範囲を初期値に戻す";
const char* const kBack = "戻る";
const char* const kBackHint = "１ステップ戻る";
const char* const kGraph = "グラフ";
const char* const kGraphHint = "グラフを描く";
const char* const kMenuFile = "ファイル";
const char* const kMenuOpen = "ファイルを開く";
const char* const kMenuExit = "終了";
const char* const kMenuEdit = "編集";
const char* const kMenuStep = "ステップ";
const char* const kMenuHelp = "ヘルプ";
const char* const kMenuHowTo = "使い方";
const char* const kMenuVersion = "バージョン情報";
const char* const kConfirmCaption = "修正データ保存確認";
const char* const kConfirmLoad = "データが修正されていますが，保存せずに新規データファイルを読み込みますか？";
const char* const kConfirmExit = "データが修正されていますが，保存せずに終了しますか？";
const char* const kNoFile = "データファイルが指定されておりません";
const char* const kHelpFailed = "インターネットエクスプローラの起動に失敗しました　　　　";
const char* const kHelpCaption = "readme.htm呼び出しエラー";
const char* const kRangeError = "このチャンネル範囲を選択することはできません";
const char* const kRangeCaption = "チャンネル選択エラー";
const char* const kChannels = "チャンネル";
const char* const kData = "データ";
const char* const kLoading = "データファイルを読み込んでいます…";
const char* const kReadErrorCaption = "データファイル読み込みエラー";
const char* const kWindowError = "表示範囲エラー";
const char* const kStepBelowOne = "ステップには1以上の整数を指定してください";
const char* const kFirstBelowOne = "表示開始データ番号には1以上の整数を指定してください";
}  // namespace text

QString T(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TOpen::TOpen(TWindows& windows) : w_(windows)
{
    w_.Open = this;
    setWindowTitle(T(text::kCaption));
    // Minimise and maximise, no close box: the exit button and the menu
    // item are the ways out.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    StyleWindow(this, WindowFont());

    BuildMenu();
    auto* client = new QWidget(this);
    client->setAutoFillBackground(true);
    client->setFixedSize(750, 515);
    setCentralWidget(client);
    BuildControls(client);
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // FormCreate.
    StartupDirectory = QDir::currentPath();
    Label4->SetText("");
    Label6->SetText("");
    Label7->SetText("");
    Label18->SetText("");
    MyGraph1->Clear(kWhite);
    MyGraph1->DrawWaku();
    w_.Data->SetLoaded(false);
    Step = 1000;
    Edit4->setText("1000");
    w_.Data->FillColourTable();
    Image1->SetPicture(LegendPicture(w_.Data->ColourTable()));
}

void TOpen::BuildMenu()
{
    N1 = menuBar()->addMenu(T(text::kMenuFile));
    N3 = N1->addAction(T(text::kMenuOpen));
    N2 = N1->addAction(T(text::kMenuExit));
    N4 = menuBar()->addMenu(T(text::kMenuEdit));
    N5 = N4->addMenu(T(text::kMenuStep));
    auto* steps = new QActionGroup(this);
    const std::pair<QAction**, int> items[] = {{&N1001, 100}, {&N2501, 250}, {&N5001, 500}, {&N10001, 1000}, {&N25001, 2500}};
    for (const auto& [item, step] : items) {
        *item = N5->addAction(QString::number(step));
        (*item)->setCheckable(true);
        steps->addAction(*item);
        QAction* action = *item;
        const int value = step;
        connect(action, &QAction::triggered, this, [this, action, value] { Guard(this, [&] { ChooseStep(action, value); }); });
    }
    N10001->setChecked(true);
    N6 = menuBar()->addMenu(T(text::kMenuHelp));
    N7 = N6->addAction(T(text::kMenuHowTo));
    N8 = N6->addAction(T(text::kMenuVersion));
    Bind(N3, &QAction::triggered, this, &TOpen::LoadRecord);
    Bind(N2, &QAction::triggered, this, &TOpen::ExitProgram);
    Bind(N7, &QAction::triggered, this, &TOpen::N7Click);
    Bind(N8, &QAction::triggered, this, &TOpen::N8Click);
}

void TOpen::BuildControls(QWidget* client)
{
    Button1 = Place<QPushButton>(client, 24, 8, 75, 25, T(text::kFile));
    Button1->setToolTip(T(text::kFileHint));
    Label6 = PlaceLabel(client, 120, 8, "");
    Label7 = PlaceLabel(client, 120, 24, "");
    Label4 = PlaceLabel(client, 222, 8, "");
    Button7 = Place<QPushButton>(client, 646, 3, 75, 25, T(text::kInterpolate));
    Button7->setEnabled(false);
    Panel1 = Place<TPanel>(client, 16, 40, 233, 375);
    MyGraph1 = new TMyGraph(client);
    MyGraph1->move(264, 32);
    MyGraph1->SetSize(457, 457);
    MyGraph1->WidthX = 400;
    MyGraph1->HeightY = 400;
    MyGraph1->OriginX = 35;
    MyGraph1->OriginY = 420;
    MyGraph1->VValueX = 5;
    MyGraph1->VValueY = 10;
    Image2 = Place<TPicture>(client, 416, 200, 153, 40, LogoPicture());
    Image2->raise();
    Image1 = Place<TPicture>(client, 11, 419, 240, 24, QImage());
    Image1->setToolTip(T(text::kLegendHint));
    TLabel** legendLabels[] = {&Label8,  &Label9,  &Label10, &Label11, &Label12,
                               &Label13, &Label14, &Label15, &Label16, &Label17};
    for (int i = 0; i < 10; ++i) {
        TLabel* label = PlaceLabel(client, 0, 446, QString::number(i + 1));
        label->move(11 + 24 * i + 12 - label->width() / 2, 446);  // centred under box i
        *legendLabels[i] = label;
    }
    BtnEraise = Place<QPushButton>(client, 12, 464, 75, 25, T(text::kDeleteIdentical));
    BtnEraise->setToolTip(T(text::kDeleteIdenticalHint));
    BtnEraise->setEnabled(false);
    Button2 = Place<QPushButton>(client, 176, 464, 75, 25, T(text::kExit));
    Label19 = Place<TLabel>(client, 602, 493, 116, 11, T(text::kCredit));
    Label19->setFont(PixelFont(kPGothic, 11, true));
    QPalette lime = Label19->palette();
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label19->setPalette(lime);
    BuildPanel();

    Bind(Button1, &QPushButton::clicked, this, &TOpen::LoadRecord);
    Bind(Button2, &QPushButton::clicked, this, &TOpen::ExitProgram);
    Bind(Panel1, &TPanel::clicked, this, &TOpen::Panel1Click);
    Bind(BtnEraise, &QPushButton::clicked, this, &TOpen::BtnEraiseClick);
}

void TOpen::BuildPanel()
{
    QWidget* p = Panel1;
    RadioGroup1 = Place<TRadioGroup>(p, 8, 8, 209, 41, T(text::kChannelSelection), QStringList{"範囲", "指定"}, 2);
    RadioGroup1->setToolTip(T(text::kChannelSelectionHint));
    RadioGroup1->SetItemIndex(0);
    RadioGroup2 = Place<TRadioGroup>(p, 8, 56, 209, 153, T(text::kChannelRange),
                                     QStringList{"すべて ", "1 ～ 10", "11 ～ 20", "21 ～ 30", "31 ～ 40", "41 ～ 50",
                                                 "51 ～ 60", "61 ～ 70", "71 ～ 80", "81 ～ 90", "91 ～100"},
                                     2);
    RadioGroup2->setToolTip(T(text::kChannelRangeHint));
    RadioGroup2->SetItemIndex(1);
    Label5 = PlaceLabel(p, 8, 227, T(text::kCommonAxis));
    Edit5 = Place<QLineEdit>(p, 80, 224, 33, 21, "1");
    Edit5->setToolTip(T(text::kCommonHint));
    UpDown2 = Place<TUpDown>(p, 113, 224, 16, 21, Edit5);
    UpDown2->setToolTip(T(text::kCommonHint));
    UpDown2->SetRange(1, 100);
    UpDown2->SetPosition(1);
    Label1 = PlaceLabel(p, 8, 256, T(text::kChannel));
    Edit1 = Place<QLineEdit>(p, 80, 256, 33, 21, "2");
    Edit1->setToolTip(T(text::kSingleHint));
    UpDown1 = Place<TUpDown>(p, 113, 256, 16, 21, Edit1);
    UpDown1->setToolTip(T(text::kSingleHint));
    UpDown1->SetRange(1, 100);
    UpDown1->SetPosition(2);
    Edit1->setEnabled(false);
    UpDown1->setEnabled(false);
    Label3 = PlaceLabel(p, 160, 272, T(text::kStep));
    Edit2 = Place<QLineEdit>(p, 8, 294, 57, 21, "1");
    Label2 = PlaceLabel(p, 70, 291, T(text::kTilde));
    Edit3 = Place<QLineEdit>(p, 88, 294, 57, 21, "1000");
    Edit4 = Place<QLineEdit>(p, 160, 294, 57, 21, "1000");
    Button4 = Place<QPushButton>(p, 8, 320, 75, 25, T(text::kReset));
    Button4->setToolTip(T(text::kResetHint));
    Button5 = Place<QPushButton>(p, 88, 320, 57, 25, T(text::kBack));
    Button5->setToolTip(T(text::kBackHint));
    Button3 = Place<QPushButton>(p, 152, 320, 75, 25, T(text::kGraph));
    Button3->setToolTip(T(text::kGraphHint));
    Button3->setEnabled(false);
    Label18 = PlaceLabel(p, 72, 356, "");

    Bind(Button3, &QPushButton::clicked, this, &TOpen::Button3Click);
    Bind(Button4, &QPushButton::clicked, this, &TOpen::Button4Click);
    Bind(Button5, &QPushButton::clicked, this, &TOpen::Button5Click);
    Bind(RadioGroup1, &TRadioGroup::clicked, this, &TOpen::RadioGroup1Click);
    Bind(RadioGroup2, &TRadioGroup::clicked, this, &TOpen::RadioGroup2Click);
    Bind(UpDown1, &TUpDown::clicked, this, &TOpen::UpDown1Click);
}

// --- Loading and exit --------------------------------------------------------

void TOpen::LoadRecord()
{
    TMeasureSet& data = *w_.Data;
    if (data.Modified() && !Dialogs().Question(this, T(text::kConfirmLoad), T(text::kConfirmCaption))) return;
    const QString path = Dialogs().OpenFile(this, T(text::kFilter));
    if (path.isEmpty()) return;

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
        return;
    }
    if (!complete) return;
    w_.DataList->Model()->BeginReset();
    data.TakeRecord(std::move(fresh));
    w_.DataList->Model()->EndReset();

    data.SetFileName(QFile::encodeName(QFileInfo(path).fileName()).toStdString());
    Label4->SetText(path);
    w_.DataList->Label1->SetText(path);
    const QString channels = QString::number(data.ChannelCount()) + T(text::kChannels);
    w_.DataList->Label2->SetText(channels);
    Label6->SetText(channels);
    ShowDataCount();
    w_.DataList->show();
    Panel1->setEnabled(true);
    data.SetLoaded(true);
    Button3->setEnabled(true);
    UpDown1->SetRange(UpDown1->Min(), data.ChannelCount());
    UpDown2->SetRange(UpDown2->Min(), data.ChannelCount());
    StepWindow.Reset(data.DataCount());
    SetBoxInteger(Edit3, data.DataCount());
    w_.SimuDel->Label9->SetText(QString::number(data.DataCount()));
    w_.SimuDel->ClearList();
    data.SetModified(false);
    w_.DataList->Label5->SetText("");
    BtnEraise->setEnabled(true);
    MyGraph1->Clear(kWhite);
    MyGraph1->DrawWaku();
    Image2->show();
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
    return QDir::toNativeSeparators(StartupDirectory + "/help/trevalon_readme.htm");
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
