/*
 * Builds the main window and brings it to its state before a load. The constructor sets the frame,
 * has the menu and the controls built, writes the starting texts and only then subscribes to the
 * session. Signals are tied to TOpen's handlers, or to other windows reached through w_, mainly by
 * Bind or by a lambda that runs inside Guard. Several starting values repeat one another (step,
 * channel mode, scale mode), so a change to one has to be made to its partners too.
 */
#include "UOpen.h"

#include "app/Artwork.h"
#include "app/DialogFolder.h"
#include "app/Kept.h"
#include "app/Legend.h"
#include "app/OriginalShown.h"
#include "app/UHelp.h"
#include "app/UOpenTexts.h"
#include "data/MeasureSet.h"
#include "editor/ChangeBrowser.h"
#include "editor/HistoryActions.h"
#include "editor/UDatalist.h"
#include "examine/UCheck.h"
#include "examine/USpikes.h"
#include "graph/MyGraph.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/RasterCanvas.h"
#include "toolkit/RecordOption.h"

#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>

namespace trevalon {

namespace {
namespace text = open_text;
}  // namespace

// w_.Session and w_.Data are used during construction, so both have to exist before this window is
// made. The menu's lambdas look up w_.DataList, w_.Spikes and w_.Check only when they run.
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
    setCentralWidget(client);
    BuildControls(client);
    SetOuterSize(this, 758, 575);  // the menu bar and the client area share the inside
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
    // Step, the text of Edit4 and the checked menu item N10001 state the same value; a different
    // starting step needs all of them changed together, and Edit3 with them.
    Step = 1000;
    Edit4->setText("1000");
    // The legend picture is drawn from the colour table, so the table has to be filled first.
    w_.Data->FillColourTable();
    Image1->SetPicture(LegendPicture(w_.Data->ColourTable()));
    // After the controls: a notice can switch Button2 or Button7 or write Label7, and those
    // pointers have no value before BuildControls.
    subscription_ = w_.Session->Subscribe(this);
    help_ = new THelp(this);
    recent_ = TRecentFiles(KeptRecentFiles());
    StartDialogsInKeptFolder();
    ShowRecent();  // keeps the list cleaned up
}

void TOpen::BuildMenu()
{
    N1 = menuBar()->addMenu(T(text::kMenuFile));
    N3 = N1->addAction(T(text::kMenuOpen));
    RecentMenu = N1->addMenu(T(text::kMenuRecent));
    // Owned by the window and put in no menu here. QMenu::clear deletes only actions the menu
    // owns, so emptying RecentMenu leaves this one alive.
    ClearRecentItem = new QAction(T(text::kMenuClearRecent), this);
    Bind(ClearRecentItem, &QAction::triggered, this, &TOpen::ClearRecent);
    N1->addSeparator();
    RecordItem = N1->addAction(T(text::kMenuRecordOption));
    RecordItem->setCheckable(true);
    // setChecked does not raise triggered, so restoring the kept choice does not run
    // RecordItemClick.
    RecordItem->setChecked(KeptRecordOption());
    Bind(RecordItem, &QAction::triggered, this, &TOpen::RecordItemClick);
    ReportItem = N1->addAction(T(text::kMenuReport));
    Bind(ReportItem, &QAction::triggered, this, &TOpen::ReportClick);
    N1->addSeparator();
    N2 = N1->addAction(T(text::kMenuExit));
    // The keys work from every window of the program.
    N3->setShortcut(QKeySequence::Open);
    N2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (QAction* item : {N3, N2}) item->setShortcutContext(Qt::ApplicationShortcut);
    // No menu shows this action, so it is added to the window itself; without that its key would
    // do nothing. Its context stays Qt's default, which answers only while this window is active.
    SaveShortcut = new QAction(this);
    SaveShortcut->setShortcut(QKeySequence::Save);
    addAction(SaveShortcut);
    connect(SaveShortcut, &QAction::triggered, this, [this] { Guard(this, [&] { w_.DataList->SaveKey(); }); });
    N4 = menuBar()->addMenu(T(text::kMenuEdit));
    N5 = N4->addMenu(T(text::kMenuStep));
    // Plain checkable items, not an exclusive group: a group would show
    // radio bullets instead of the check mark; ChooseStep keeps one checked.
    const std::pair<QAction**, int> items[] = {{&N1001, 100}, {&N2501, 250}, {&N5001, 500}, {&N10001, 1000}, {&N25001, 2500}};
    // The step comes from the table, not from the member's name: N1001 is 100, N10001 is 1000. The
    // lambda takes copies of the action and the step because items is gone once BuildMenu returns.
    for (const auto& [item, step] : items) {
        *item = N5->addAction(QString::number(step));
        (*item)->setCheckable(true);
        QAction* action = *item;
        const int value = step;
        connect(action, &QAction::triggered, this, [this, action, value] { Guard(this, [&] { ChooseStep(action, value); }); });
    }
    N10001->setChecked(true);
    // The history's items after the step menu; they act as the data table
    // window's.
    N4->addSeparator();
    HistoryItems = new THistoryActions(
        *w_.Session, N4, this, [this] { w_.DataList->UndoClick(); }, [this] { w_.DataList->RedoClick(); },
        [this] { w_.DataList->HistoryClick(); });
    SpikesItem = N4->addAction(T(text::kMenuSpikes));
    connect(SpikesItem, &QAction::triggered, this, [this] { Guard(this, [&] { w_.Spikes->Open(); }); });
    CheckItem = N4->addAction(T(text::kMenuCheck));
    connect(CheckItem, &QAction::triggered, this, [this] { Guard(this, [&] { w_.Check->Open(); }); });
    // From change to change in the data table window, shown first.
    TChangeBrowser::AddItems(N4, this, [this]() -> TChangeBrowser& { return w_.DataList->Changes(); },
                             [this] { ShowDataList(); });
    // The graph's view: new beside the step menu's items, so checked alike.
    ViewMenu = menuBar()->addMenu(T(text::kMenuView));
    ZeroCentredItem = ViewMenu->addAction(T(text::kMenuZeroCentred));
    DataRangeItem = ViewMenu->addAction(T(text::kMenuDataRange));
    for (QAction* item : {ZeroCentredItem, DataRangeItem}) item->setCheckable(true);
    ZeroCentredItem->setChecked(true);
    ViewMenu->addSeparator();
    OriginalItem = ViewMenu->addAction(T(text::kMenuOriginal));
    OriginalItem->setCheckable(true);
    original_ = KeptOriginalShown();
    // setChecked raises toggled as well, so the kept choice is put in before the connection; the
    // other way round, starting up could call SetOriginalShown before the graph exists.
    OriginalItem->setChecked(original_);
    connect(OriginalItem, &QAction::toggled, this, [this](bool on) { Guard(this, [&] { SetOriginalShown(on); }); });
    ViewMenu->addSeparator();
    WholeViewItem = ViewMenu->addAction(T(text::kMenuWholeView));
    WholeViewItem->setShortcut(Qt::Key_Home);
    connect(ZeroCentredItem, &QAction::triggered, this,
            [this] { Guard(this, [&] { SetScaleMode(ScaleMode::ZeroCentred); }); });
    connect(DataRangeItem, &QAction::triggered, this,
            [this] { Guard(this, [&] { SetScaleMode(ScaleMode::DataRange); }); });
    Bind(WholeViewItem, &QAction::triggered, this, &TOpen::WholeView);
    ViewMenu->addSeparator();
    DataTableItem = ViewMenu->addAction(T(text::kMenuDataTable));
    DataTableItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    DataTableItem->setShortcutContext(Qt::ApplicationShortcut);
    DataTableItem->setEnabled(false);  // until a record is loaded
    Bind(DataTableItem, &QAction::triggered, this, &TOpen::DataTableItemClick);
    N6 = menuBar()->addMenu(T(text::kMenuHelp));
    N7 = N6->addAction(T(text::kMenuHowTo));
    N7->setShortcut(QKeySequence(Qt::Key_F1));
    N7->setShortcutContext(Qt::ApplicationShortcut);
    N8 = N6->addAction(T(text::kMenuVersion));
    Bind(N3, &QAction::triggered, this, &TOpen::LoadRecord);
    Bind(N2, &QAction::triggered, this, &TOpen::ExitProgram);
    Bind(N7, &QAction::triggered, this, &TOpen::N7Click);
    Bind(N8, &QAction::triggered, this, &TOpen::N8Click);
}

// Places the controls at fixed pixels that line up by arithmetic: the graph ends at 264 + 457 =
// 721 like Button7 at 646 + 75, and at 32 + 457 = 489 like the lower buttons at 464 + 25. Panel1
// ends at 16 + 233 = 249, within kControlsRight.
void TOpen::BuildControls(QWidget* client)
{
    Button1 = Place<QPushButton>(client, 24, 8, 75, 25, T(text::kFile));
    Button1->setToolTip(T(text::kFileHint));
    Label6 = PlaceLabel(client, 120, 8, "");
    Label7 = PlaceLabel(client, 120, 24, "");
    Label4 = PlaceLabel(client, 222, 8, "");
    Button7 = Place<QPushButton>(client, 646, 3, 75, 25, T(text::kInterpolate));
    // PickChanged enables it once a point is picked and disables it again when the pick is lost.
    Button7->setEnabled(false);
    Panel1 = Place<TPanel>(client, 16, 40, 233, 375);
    MyGraph1 = new TMyGraph(GraphSupport(), client);
    MyGraph1->move(264, 32);
    MyGraph1->SetSize(457, 457);
    MyGraph1->WidthX = 400;
    MyGraph1->HeightY = 400;
    MyGraph1->OriginX = 35;
    MyGraph1->OriginY = 420;
    MyGraph1->VValueX = 5;
    MyGraph1->VValueY = 10;
    laidOutGraph_ = *MyGraph1;
    // Lies over the graph, centred across it: 416 + 153 / 2 and 264 + 457 / 2 both give 492.
    // raise() keeps it above the graph, its sibling.
    Image2 = Place<TPicture>(client, 416, 200, 153, 40, LogoPicture());
    Image2->raise();
    Image1 = Place<TLegend>(client, 11, 419, 240, 24);
    Image1->setToolTip(T(text::kLegendHint));
    TLabel** legendLabels[] = {&Label8,  &Label9,  &Label10, &Label11, &Label12,
                               &Label13, &Label14, &Label15, &Label16, &Label17};
    for (int i = 0; i < 10; ++i) {
        // Placed at x 0 first because the move needs the width that the text gives. The first box
        // has its middle at 11 + 12 = 23, the last at 11 + 216 + 12 = 239.
        TLabel* label = PlaceLabel(client, 0, 446, QString::number(i + 1));
        label->move(11 + 24 * i + 12 - label->width() / 2, 446);  // centred under box i
        *legendLabels[i] = label;
    }
    BtnEraise = Place<QPushButton>(client, 12, 464, 75, 25, T(text::kDeleteIdentical));
    BtnEraise->setToolTip(T(text::kDeleteIdenticalHint));
    BtnEraise->setEnabled(false);
    // Marked turns this button off at a correction and on again at a save. It leaves the menu's
    // exit item alone, which reaches the same ExitProgram and so asks before unsaved changes are
    // dropped.
    Button2 = Place<QPushButton>(client, 176, 464, 75, 25, T(text::kExit));
    Label19 = Place<TLabel>(client, 602, 493, 116, 11, T(text::kCredit));
    Label19->setFont(PixelFont(kPGothic, 11, true));
    QPalette lime = Label19->palette();
    lime.setColor(QPalette::WindowText, QColor(0, 255, 0));
    Label19->setPalette(lime);
    // kReadNoteWidth fits the gap: 12 + 584 = 596 ends just before Label19 at 602.
    ReadNote = PlaceLabel(client, 12, 493, "");
    ReadNote->setFont(PixelFont(kPGothic, 12, false));
    BuildPanel();

    Bind(Button1, &QPushButton::clicked, this, &TOpen::LoadRecord);
    Bind(Button2, &QPushButton::clicked, this, &TOpen::ExitProgram);
    Bind(Panel1, &TPanel::clicked, this, &TOpen::Panel1Click);
    Bind(BtnEraise, &QPushButton::clicked, this, &TOpen::BtnEraiseClick);
    Bind(Button7, &QPushButton::clicked, this, &TOpen::Button7Click);
    // Any button picks; a drag of the right or middle one zooms or pans instead.
    connect(MyGraph1, &TMyGraph::mouseDown, this,
            [this](Qt::MouseButton, int x, int y) { Guard(this, [&] { MyGraph1MouseDown(x, y); }); });
    connect(MyGraph1, &TMyGraph::wheelZoom, this, [this](int x, int y, int steps, bool horizontal, bool vertical) {
        Guard(this, [&] { WheelZoom(x, y, steps, horizontal, vertical); });
    });
    // QRect's right and bottom are the last pixels inside the box: one from x 10 that is 50 wide
    // gives BoxZoom 10 and 59, not 60.
    connect(MyGraph1, &TMyGraph::boxZoom, this,
            [this](QRect box) { Guard(this, [&] { BoxZoom(box.left(), box.top(), box.right(), box.bottom()); }); });
    connect(MyGraph1, &TMyGraph::panned, this, [this](int dx, int dy) { Guard(this, [&] { Pan(dx, dy); }); });
    connect(MyGraph1, &TMyGraph::cursorKey, this, [this](int samples) { Guard(this, [&] { CursorKey(samples); }); });
    connect(MyGraph1, &TMyGraph::channelKey, this, [this](int step) { Guard(this, [&] { ChannelKey(step); }); });
    connect(MyGraph1, &TMyGraph::pickKey, this, [this] { Guard(this, [&] { PickKey(); }); });
    // The text starts empty, which is also HoverText's answer for no sample, so a guarded call
    // that does not finish shows no readout.
    MyGraph1->SetReadout([this](int x, int y) {
        QString text;
        Guard(this, [&] { text = HoverText(x, y); });
        return text;
    });
    connect(Image1, &TPicture::pressed, this, [this](Qt::MouseButton, int x, int y) { Guard(this, [&] { Image1MouseDown(x, y); }); });
}

// Fills Panel1, so positions count from the panel's corner. Handlers are tied at the end, after
// the starting values, so setting those cannot run one.
void TOpen::BuildPanel()
{
    QWidget* p = Panel1;
    RadioGroup1 = Place<TRadioGroup>(p, 8, 8, 209, 41, T(text::kChannelSelection), QStringList{"範囲", "指定"}, 2);
    RadioGroup1->setToolTip(T(text::kChannelSelectionHint));
    RadioGroup1->SetItemIndex(0);
    // The order of the texts follows the numbering of ChooseChannels: item 0 is all channels, item
    // i the ten from 10·i − 9, so item 10 begins at 91. Reordering them would make a text disagree
    // with what is drawn.
    RadioGroup2 = Place<TRadioGroup>(p, 8, 56, 209, 153, T(text::kChannelRange),
                                     QStringList{"すべて ", "1 ～ 10", "11 ～ 20", "21 ～ 30", "31 ～ 40", "41 ～ 50",
                                                 "51 ～ 60", "61 ～ 70", "71 ～ 80", "81 ～ 90", "91 ～100"},
                                     2);
    RadioGroup2->setToolTip(T(text::kChannelRangeHint));
    RadioGroup2->SetItemIndex(1);
    Label5 = PlaceLabel(p, 8, 227, T(text::kCommonAxis));
    // A channel box with its up-down: channels 1 to 100 until a load.
    auto channelBox = [p](int y, int position, const char* hint, QLineEdit*& box, TUpDown*& upDown) {
        box = Place<QLineEdit>(p, 80, y, 33, 21, QString::number(position));
        box->setToolTip(T(hint));
        upDown = Place<TUpDown>(p, 113, y, 16, 21, box);
        upDown->setToolTip(T(hint));
        upDown->SetRange(1, 100);
        upDown->SetPosition(position);
    };
    channelBox(224, 1, text::kCommonHint, Edit5, UpDown2);
    Label1 = PlaceLabel(p, 8, 256, T(text::kChannel));
    channelBox(256, 2, text::kSingleHint, Edit1, UpDown1);
    // RadioGroup1 starts at item 0, the range mode, in which the single channel is not used.
    Edit1->setEnabled(false);
    UpDown1->setEnabled(false);
    Label3 = PlaceLabel(p, 162, 272, T(text::kStep));
    // Both ends count: 1 to 1000 is 1000 data, one step as Edit4 gives it.
    Edit2 = PlaceNumberBox(p, 8, 294, "1");
    Label2 = PlaceLabel(p, 75, 291, T(text::kTilde));
    Edit3 = PlaceNumberBox(p, 92, 294, "1000");
    Edit4 = PlaceNumberBox(p, 162, 294, "1000");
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
    Bind(UpDown1, &TUpDown::typed, this, &TOpen::UpDown1Click);  // a typed channel as a step to it
}

}  // namespace trevalon
