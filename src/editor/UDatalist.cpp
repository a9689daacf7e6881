// The data table window: its controls and their places, and what it shows
// of the session's notices.
#include "UDatalist.h"

#include "data/MeasureSet.h"
#include "editor/ChangeBrowser.h"
#include "editor/ChangeMarksView.h"
#include "editor/DataTableModel.h"
#include "editor/HistoryActions.h"
#include "editor/HistoryWindow.h"
#include "editor/UDatalistTexts.h"
#include "toolkit/RecordOption.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <algorithm>

namespace trevalon {

namespace {
namespace text = datalist_text;
}  // namespace

TDataList::TDataList(TEditSession& session)
    : QWidget(nullptr, Qt::Window), session_(session), data_(session.Data())
{
    withRecord = KeptRecordOption();
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, PixelFont(kGothic, 13, true));
    model_ = new DataTableModel(session_, this);
    // The model hears of the record's changes; the current cell follows.
    connect(model_, &DataTableModel::aboutToChange, this, [this] { BeforeChange(); });
    connect(model_, &DataTableModel::changed, this, [this](const TChange& change) { AfterChange(change); });
    model_->SetEditor([this](int c, int k, const QString& typed) {
        bool stored = false;
        Guard(this, [&] { stored = CellTyped(c, k, typed); });
        return stored;
    });
    changes_ = new TChangeBrowser(session_, *this, [this](const QString& status) { ChangeLabel->SetText(status); });
    model_->SetMarks(&changes_->Marks());
    // The menu bar above the window's own area, which keeps its size.
    BuildMenu();
    client_ = new QWidget(this);
    client_->setGeometry(0, MenuBar->sizeHint().height(), kClientWidth, kClientHeight);
    BuildControls(client_);
    for (QWidget* child : client_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        laidOut_.push_back({child, child->geometry()});
    // 895 × 676 with its frame and the menu bar; it may grow, and narrow
    // down to where every control still shows.
    resize(kClientWidth, kClientHeight + client_->y());
    setMinimumSize(kMinimumClientWidth, kClientHeight + client_->y());
    subscription_ = session_.Subscribe(this);
    // FormCreate.
    State.interpolationPicking = false;
    State.additionPicking = false;
    State.pickStage = 0;
    Label8->SetText("");
}

void TDataList::BuildMenu()
{
    MenuBar = new QMenuBar(this);
    EditMenu = MenuBar->addMenu(T(text::kMenuEdit));
    historyActions_ = new THistoryActions(session_, EditMenu, this, [this] { UndoClick(); }, [this] { RedoClick(); },
                                          [this] { HistoryClick(); });
    CheckItem = EditMenu->addAction(T(text::kMenuCheck));
    connect(CheckItem, &QAction::triggered, this, [this] { Guard(this, [&] { CheckClick(); }); });
    MenuBar->setGeometry(0, 0, kClientWidth, MenuBar->sizeHint().height());
    // Ctrl+S: "保存", the caption unchanged.
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    addAction(save);
    connect(save, &QAction::triggered, this, [this] { Guard(this, [&] { SaveKey(); }); });
    TChangeBrowser::AddItems(EditMenu, this, [this]() -> TChangeBrowser& { return *changes_; });
    historyWindow_ = new THistoryWindow(session_, this);
    historyWindow_->refresh = [this] { emit changesMade(); };
}

void TDataList::BuildControls(QWidget* client)
{
    QWidget* const at = client;
    Label1 = PlaceLabel(at, 32, 8, "");
    Label2 = PlaceLabel(at, 32, 24, "");
    Label3 = PlaceLabel(at, 128, 24, "");
    ChangeLabel = PlaceLabel(at, 330, 24, "");
    Label6 = PlaceLabel(at, 664, 16, T(text::kDataNumber));
    Edit3 = PlaceNumberBox(at, 744, 16, "1");
    Edit3->setToolTip(T(text::kJumpHint));

    StringGrid1 = Place<QTableView>(at, 16, 47, 825, 478);
    StringGrid1->setHorizontalHeader(new FixedRowsHeader(StringGrid1));
    // Changed values and the places of deleted data marked.
    StringGrid1->setVerticalHeader(new TRowNumbersHeader(StringGrid1));
    StringGrid1->setItemDelegate(new TChangedCellDelegate(StringGrid1));
    StringGrid1->setModel(model_);
    StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Typing or F2 edits a cell in place; a double-click is left to the
    // single-point interpolation.
    StringGrid1->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    StringGrid1->setWordWrap(false);
    QHeaderView* rows = StringGrid1->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(18);
    rows->setMinimumSectionSize(18);
    rows->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rows->setFixedWidth(72);  // the number column: the default width, whatever the digits
    QHeaderView* columns = StringGrid1->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setDefaultSectionSize(72);
    StringGrid1->setStyleSheet(
        "QHeaderView::section { background-color: rgb(217, 255, 236); border: 0px; border-right: 1px solid "
        "#a0a0a0; border-bottom: 1px solid #a0a0a0; padding-right: 2px; }");
    // The corner holds the number column's four fixed cells.
    if (auto* corner = StringGrid1->findChild<QAbstractButton*>()) corner->installEventFilter(this);

    Label5 = PlaceLabel(at, 768, 528, "");
    QPalette red = Label5->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label5->setPalette(red);
    CheckBox1 = Place<QCheckBox>(at, 448, 531, 116, 17, T(text::kInterpolationPicking));
    Button4 = Place<QPushButton>(at, 8, 552, 75, 25, T(text::kClose));
    Button8 = Place<QPushButton>(at, 96, 552, 75, 25, T(text::kDeleteIdentical));
    Button8->setToolTip(T(text::kDeleteIdenticalHint));
    SpikesButton = Place<QPushButton>(at, 96, 608, 75, 25, T(text::kSpikes));
    SpikesButton->setToolTip(T(text::kSpikesHint));
    CheckButton = Place<QPushButton>(at, 184, 608, 75, 25, T(text::kCheck));
    CheckButton->setToolTip(T(text::kCheckHint));
    Button6 = Place<QPushButton>(at, 184, 552, 75, 25, T(text::kPrevious));
    Button6->setToolTip(T(text::kPreviousHint));
    Button1 = Place<QPushButton>(at, 272, 552, 75, 25, T(text::kShow));
    Button1->setToolTip(T(text::kShowHint));
    Button7 = Place<QPushButton>(at, 360, 552, 75, 25, T(text::kNext));
    Button7->setToolTip(T(text::kNextHint));
    Button5 = Place<QPushButton>(at, 448, 552, 75, 25, T(text::kRowInterpolate));
    Button5->setToolTip(T(text::kRowInterpolateHint));
    Button5->setEnabled(false);
    Edit1 = PlaceNumberBox(at, 526, 552, "1");
    Edit1->setToolTip(T(text::kRangeStartHint));
    Label4 = Place<TLabel>(at, 593, 544, 15, 13, T(text::kTilde));
    Edit2 = PlaceNumberBox(at, 610, 552, "1");
    Edit2->setToolTip(T(text::kRangeEndHint));
    Button3 = Place<QPushButton>(at, 680, 552, 75, 25, T(text::kDeleteRows));
    Button3->setToolTip(T(text::kDeleteRowsHint));
    Button2 = Place<QPushButton>(at, 768, 552, 75, 25, T(text::kSave));
    Button2->setToolTip(T(text::kSaveHint));
    CheckBox2 = Place<QCheckBox>(at, 448, 584, 89, 17, T(text::kAdditionPicking));
    Label7 = Place<TLabel>(at, 536, 584, 30, 13, T(text::kConstant));
    Edit4 = PlaceNumberBox(at, 576, 584, "0", 89);
    Edit4->setToolTip(T(text::kConstantHint));
    Label8 = PlaceLabel(at, 40, 592, "");
    Label8->setPalette(red);
    Button10 = Place<QPushButton>(at, 360, 608, 75, 25, T(text::kUndo));
    Button10->setToolTip(T(text::kUndoHint));
    Button10->setEnabled(false);
    Button9 = Place<QPushButton>(at, 448, 608, 75, 25, T(text::kAdd));
    Button9->setToolTip(T(text::kAddHint));
    Button9->setEnabled(false);
    CheckBox3 = Place<QCheckBox>(at, 544, 608, 113, 17, T(text::kAutoConstant));
    CheckBox3->setToolTip(T(text::kAutoConstantHint));
    CheckBox3->setChecked(true);
    PopupMenu1 = new QMenu(this);
    N1 = PopupMenu1->addAction(T(text::kDeleteClickedRow));
    connect(StringGrid1, &QTableView::customContextMenuRequested, this,
            [this](const QPoint& where) { Guard(this, [&] { PopupAt(where); }); });
    // A click on a row number is a click on that row's cell in the current
    // column.
    // The header selects the row and moves the current cell to the first
    // column shown before this runs: the column comes from the press.
    StringGrid1->verticalHeader()->viewport()->installEventFilter(this);
    connect(StringGrid1->verticalHeader(), &QHeaderView::sectionPressed, this, [this](int row) {
        if (!(QApplication::mouseButtons() & Qt::LeftButton)) return;
        Guard(this, [&] {
            PlaceCurrent(row + 1, headerColumn_, false);
            StringGrid1Click();
        });
    });

    Bind(Button1, &QPushButton::clicked, this, &TDataList::Button1Click);
    Bind(Button2, &QPushButton::clicked, this, &TDataList::Button2Click);
    Bind(Button4, &QPushButton::clicked, this, &TDataList::Button4Click);
    Bind(Button6, &QPushButton::clicked, this, &TDataList::Button6Click);
    Bind(Button7, &QPushButton::clicked, this, &TDataList::Button7Click);
    Bind(Button8, &QPushButton::clicked, this, &TDataList::Button8Click);
    Bind(SpikesButton, &QPushButton::clicked, this, &TDataList::SpikesClick);
    Bind(CheckButton, &QPushButton::clicked, this, &TDataList::CheckClick);
    // A number the program writes (a listing's row) moves the table at
    // once; one typed moves it when typing ends (Qt says so only after an
    // edit), as one click.
    connect(Edit3, &QLineEdit::textChanged, this, [this] {
        if (!Edit3->isModified()) Guard(this, [this] { Edit3Change(); });
    });
    // Only typing counts: a focus leaving a box not typed in jumps nowhere.
    connect(Edit3, &QLineEdit::editingFinished, this, [this] {
        if (!Edit3->isModified()) return;
        Edit3->setModified(false);
        Guard(this, [this] { Edit3Change(); });
    });
    Bind(Label5, &TLabel::clicked, this, &TDataList::Label5Click);
    Bind(Button3, &QPushButton::clicked, this, &TDataList::Button3Click);
    Bind(N1, &QAction::triggered, this, &TDataList::N1Click);
    connect(Button5, &QPushButton::clicked, this, [this] { Guard(this, [this] { Button5Click(); }); });
    Bind(Button9, &QPushButton::clicked, this, &TDataList::Button9Click);
    Bind(Button10, &QPushButton::clicked, this, &TDataList::Button10Click);
    // A check box changed by the program runs its handler too.
    Bind(CheckBox1, &QCheckBox::toggled, this, &TDataList::CheckBox1Click);
    Bind(CheckBox2, &QCheckBox::toggled, this, &TDataList::CheckBox2Click);
    Bind(StringGrid1, &QTableView::doubleClicked, this, &TDataList::StringGrid1DblClick);
    // A left click on a cell is a grid click; the right button only opens
    // the popup menu and leaves the current cell where it is.
    connect(StringGrid1, &QTableView::pressed, this, [this] {
        if (QApplication::mouseButtons() & Qt::LeftButton) Guard(this, [this] { StringGrid1Click(); });
    });
    StringGrid1->viewport()->installEventFilter(this);
    // A move of the current cell with the keyboard is a click too.
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { Guard(this, [this] { changes_->ShowStatus(); }); });
    connect(StringGrid1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& now, const QModelIndex& before) {
                if (moving_ || QApplication::mouseButtons() != Qt::NoButton || !now.isValid()) return;
                if (now.row() == before.row() && now.column() == before.column()) return;
                Guard(this, [this] { StringGrid1Click(); });
            });
}

bool TDataList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && qobject_cast<QAbstractButton*>(watched)) {
        auto* corner = static_cast<QWidget*>(watched);
        QPainter painter(corner);
        PaintFixedCells(painter, corner->rect(), TMeasureSet::kHeaderRows);
        return true;
    }
    if (watched == StringGrid1->verticalHeader()->viewport() && event->type() == QEvent::MouseButtonPress)
        headerColumn_ = std::max(CurrentChannel(), 1);
    if (watched == StringGrid1->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
        return true;
    return QWidget::eventFilter(watched, event);
}

void TDataList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int menu = MenuBar->height();
    MenuBar->setGeometry(0, 0, width(), menu);
    client_->setGeometry(0, menu, width(), height() - menu);
    // The grid takes the room; what is below it keeps its place under it,
    // the jump box stays at the right edge. Narrower than laid out, the
    // save button moves under the row deletion.
    const int dx = client_->width() - kClientWidth;
    const int dy = client_->height() - kClientHeight;
    const int gridBottom = StringGrid1->y();
    for (const auto& [widget, at] : laidOut_) {
        QRect r = at;
        if (widget == StringGrid1) {
            r.setSize(at.size() + QSize(dx, dy));
        } else if (at.y() > gridBottom) {
            r.translate(0, dy);
            if (dx < 0 && widget == Button2) r.moveTopLeft(QPoint(Button3->x(), 608 + dy));  // the undo row
            if (dx < 0 && widget == Label5) r.translate(std::max(dx, Button3->x() - at.x()), 0);
        } else if (widget == Label6 || widget == Edit3) {
            r.translate(dx, 0);
        }
        if (widget == StringGrid1) {
            widget->setGeometry(r);
        } else {
            widget->move(r.topLeft());  // labels keep the size their texts gave them
        }
    }
}

// --- The session's notices ------------------------------------------------------

void TDataList::BeforeChange()
{
    changeData_ = CurrentData();
    changeChannel_ = std::max(CurrentChannel(), 1);
    // The view's own moves of the current cell are no clicks.
    moving_ = true;
}

void TDataList::AfterChange(const TChange& change)
{
    const TRowChange& rows = change.rows;
    const int n = data_.DataCount();
    if (change.failed) {
        // The change was made in part or not at all: the current cell stays
        // where it can.
        if (changeData_ >= 1 && n > 0 && data_.ChannelCount() > 0)
            PlaceCurrent(std::min(changeData_, n), std::min(changeChannel_, data_.ChannelCount()));
        Label3->SetText(QString::number(n) + T(text::kData));
    } else if (change.cause == TChange::Cause::Loaded) {
        // As a string grid's: the first data cell, placed without a click.
        if (n > 0 && data_.ChannelCount() > 0) PlaceCurrent(1, 1);
        // Range picking, its prompt and its range were the last record's.
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
        State.pickStage = 0;
        Button9->setEnabled(false);
        const QSignalBlocker quiet(Edit3);  // no jump: the first cell is current
        for (QLineEdit* box : {Edit1, Edit2, Edit3}) box->setText("1");
    } else if (rows.kind != TRowChange::Kind::None) {
        // The current cell stays on its sample, or on the one that moved
        // into its place.
        if (changeData_ >= 1 && n > 0) PlaceCurrent(rows.FollowOrNext(changeData_, n), changeChannel_);
        Label3->SetText(QString::number(n) + T(text::kData));
    }
    moving_ = false;
}

void TDataList::Marked(TMark mark)
{
    switch (mark) {
    case TMark::Correction:
    case TMark::RunRemoval: Label5->SetText(T(text::kCorrected)); break;
    case TMark::BackToClean: Label5->SetText(""); break;
    case TMark::Loaded:
        Label5->SetText("");
        saved_ = {};
        break;
    case TMark::Typed:
    case TMark::Saved: break;  // the status text stays
    }
}

void TDataList::PickChanged(TPickEvent event)
{
    switch (event) {
    case TPickEvent::Picked: Button5->setEnabled(true); break;
    case TPickEvent::Missed:
    case TPickEvent::Disarmed:
    case TPickEvent::Removed:
    case TPickEvent::Loaded: Button5->setEnabled(false); break;
    case TPickEvent::Renumbered: break;
    }
}

void TDataList::HistoryChanged() { Button10->setEnabled(session_.RevertBuffer().ready); }

}  // namespace trevalon
