#include "UDatalist.h"

#include "data/MeasureSet.h"
#include "data/Numbers.h"
#include "data/Record.h"
#include "data/ShiftJis.h"
#include "editor/Corrections.h"
#include "editor/DataTableModel.h"
#include "editor/HistoryActions.h"
#include "editor/HistoryWindow.h"
#include "editor/Journal.h"
#include "toolkit/Controls.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace trevalon {

// Every text of the data table window.
namespace {
namespace text {
const char* const kCaption = "計測ファイル　DataList";
const char* const kDataNumber = "データ番号";
const char* const kJumpHint = "番号でリスト表示";
const char* const kCorrected = "データ修正";
const char* const kInterpolationPicking = "行間線形補間";
const char* const kClose = "閉じる";
const char* const kDeleteIdentical = "同一削除";
const char* const kDeleteIdenticalHint = "同一連続データ削除";
const char* const kSpikes = "スパイク";
const char* const kSpikesHint = "スパイク検出";
const char* const kPrevious = "前表示";
const char* const kPreviousHint = "前のステップ表示";
const char* const kShow = "表示";
const char* const kShowHint = "グラフ表示";
const char* const kNext = "次表示";
const char* const kNextHint = "次のステップ表示";
const char* const kRowInterpolate = "行間補間";
const char* const kRowInterpolateHint = "前後のデータで補間する";
const char* const kRangeStartHint = "削除/選択開始データ番号";
const char* const kTilde = "～";
const char* const kRangeEndHint = "削除/選択終了データ番号";
const char* const kDeleteRows = "行削除";
const char* const kDeleteRowsHint = "指定した範囲のデータ行削除";
const char* const kSave = "保存";
const char* const kSaveHint = "修正データの保存";
const char* const kAdditionPicking = "定数加算";
const char* const kConstant = "定数";
const char* const kConstantHint = "加える定数値";
const char* const kUndo = "戻す";
const char* const kUndoHint = "変更データを元に戻す";
const char* const kAdd = "定数加算";
const char* const kAddHint = "ゼロ点変動補正・定数加算";
const char* const kAutoConstant = "定数自動設定";
const char* const kAutoConstantHint = "加算する定数をデータから設定する";
const char* const kDeleteClickedRow = "クリックした行データの削除";
const char* const kFilter = "計測データファイル(*.csv);;すべて(*.*)";
const char* const kCellCaption = "入力エラー";
const char* const kSaveErrorCaption = "保存エラー";
const char* const kReplaceCaption = "上書き確認";
const char* const kReplace = "%1 は既にあります。\n置き換えますか？";
// Row deletion.
const char* const kDeleteRowsCaption = "データ行削除";
const char* const kDeleteOneRow = "%1 の%2行を削除しますか？";
const char* const kDeleteRowRange = "%1 ～ %2 の%3行を削除しますか？";
const char* const kDeleteRowCaption = "指定行の削除";
const char* const kDeleteClicked = "%1番目のデータ行を削除しますか？　　　　";
const char* const kDeletionRange =
    "削除する行範囲の指定が正しくありません．\n開始 ≦ 終了として、1 ～ %1 のデータ番号を指定してください．";
// Range picking prompts.
const char* const kPickBefore = "補間する範囲の一つ手前のデータをクリックする";
const char* const kPickAfter = "補間する範囲の一つ後のデータをクリックする";
const char* const kPressInterpolate = "「行間補間」ボタンを押す";
const char* const kPickFirst = "加算する範囲の最初のデータをクリックする";
const char* const kPickLast = "加算する範囲の最後のデータをクリックする";
const char* const kPressAdd = "「定数加算」ボタンを押す";
// Refused corrections.
const char* const kRowErrorCaption = "行指定エラー";
const char* const kInterpolationRange = "行間線形補間を行う行範囲の指定が正しくありません．";
const char* const kAdditionRange = "定数加算を行う行範囲の指定が正しくありません．";
const char* const kOutsideData = "データ番号は 1 ～ %1 の範囲で指定してください．";
const char* const kPointNeighbours =
    "データ %1 は前後のデータがそろっていないため補間できません．\n補間できるのはデータ 2 ～ %2 です．";
const char* const kAutomaticNeighbours =
    "定数自動設定には加算範囲の前後のデータが必要です．\n範囲はデータ 2 ～ %1 の中で指定してください．";
const char* const kChannelErrorCaption = "チャンネル指定エラー";
const char* const kNoChannel = "修正するチャンネルが決まっていません．\nグラフ上のデータ点をクリックして指定してください．";
const char* const kNumberErrorCaption = "数値エラー";
const char* const kBeyondSingle = "値が単精度浮動小数点数の範囲を超えるため修正できません．";
const char* const kNoPoint = "補間するデータが決まっていません．\nグラフ上のデータ点をクリックして指定してください．";
const char* const kMenuEdit = "編集";
const char* const kData = "データ";
}  // namespace text

QString T(const char* s) { return QString::fromUtf8(s); }

}  // namespace

TDataList::TDataList(TEditSession& session)
    : QWidget(nullptr, Qt::Window), session_(session), data_(session.Data())
{
    setWindowTitle(T(text::kCaption));
    StyleWindow(this, PixelFont(kGothic, 13, true));
    model_ = new DataTableModel(data_, this);
    model_->SetEditor([this](int c, int k, const QString& typed) {
        bool stored = false;
        Guard(this, [&] { stored = CellTyped(c, k, typed); });
        return stored;
    });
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
    session_.AddListener(this);
    // FormCreate.
    State.interpolationPicking = false;
    State.additionPicking = false;
    State.pickStage = 0;
    Label8->SetText("");
}

TDataList::~TDataList() { session_.RemoveListener(this); }

void TDataList::BuildMenu()
{
    MenuBar = new QMenuBar(this);
    EditMenu = MenuBar->addMenu(T(text::kMenuEdit));
    historyActions_ = new THistoryActions(session_, EditMenu, this, [this] { UndoClick(); }, [this] { RedoClick(); },
                                          [this] { HistoryClick(); });
    MenuBar->setGeometry(0, 0, kClientWidth, MenuBar->sizeHint().height());
    // Ctrl+S: "保存", the caption unchanged.
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    addAction(save);
    connect(save, &QAction::triggered, this, [this] { Guard(this, [&] { SaveKey(); }); });
    historyWindow_ = new THistoryWindow(session_, this);
    historyWindow_->refresh = [this] {
        if (Links.refresh) Links.refresh();
    };
}

void TDataList::BuildControls(QWidget* client)
{
    QWidget* const at = client;
    Label1 = PlaceLabel(at, 32, 8, "");
    Label2 = PlaceLabel(at, 32, 24, "");
    Label3 = PlaceLabel(at, 128, 24, "");
    Label6 = PlaceLabel(at, 664, 16, T(text::kDataNumber));
    Edit3 = Place<QLineEdit>(at, 744, 16, 65, 21, "1");
    Edit3->setToolTip(T(text::kJumpHint));

    StringGrid1 = Place<QTableView>(at, 16, 47, 825, 478);
    StringGrid1->setHorizontalHeader(new FixedRowsHeader(StringGrid1));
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
    Button6 = Place<QPushButton>(at, 184, 552, 75, 25, T(text::kPrevious));
    Button6->setToolTip(T(text::kPreviousHint));
    Button1 = Place<QPushButton>(at, 272, 552, 75, 25, T(text::kShow));
    Button1->setToolTip(T(text::kShowHint));
    Button7 = Place<QPushButton>(at, 360, 552, 75, 25, T(text::kNext));
    Button7->setToolTip(T(text::kNextHint));
    Button5 = Place<QPushButton>(at, 448, 552, 75, 25, T(text::kRowInterpolate));
    Button5->setToolTip(T(text::kRowInterpolateHint));
    Button5->setEnabled(false);
    Edit1 = Place<QLineEdit>(at, 528, 552, 57, 21, "1");
    Edit1->setToolTip(T(text::kRangeStartHint));
    Label4 = Place<TLabel>(at, 592, 544, 15, 13, T(text::kTilde));
    Edit2 = Place<QLineEdit>(at, 608, 552, 57, 21, "1");
    Edit2->setToolTip(T(text::kRangeEndHint));
    Button3 = Place<QPushButton>(at, 680, 552, 75, 25, T(text::kDeleteRows));
    Button3->setToolTip(T(text::kDeleteRowsHint));
    Button2 = Place<QPushButton>(at, 768, 552, 75, 25, T(text::kSave));
    Button2->setToolTip(T(text::kSaveHint));
    CheckBox2 = Place<QCheckBox>(at, 448, 584, 89, 17, T(text::kAdditionPicking));
    Label7 = Place<TLabel>(at, 536, 584, 30, 13, T(text::kConstant));
    Edit4 = Place<QLineEdit>(at, 576, 584, 89, 21, "0");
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
    Bind(Edit3, &QLineEdit::textChanged, this, &TDataList::Edit3Change);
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

int TDataList::CurrentChannel() const
{
    const QModelIndex at = StringGrid1->currentIndex();
    return at.isValid() ? at.column() + 1 : 0;
}

int TDataList::CurrentData() const
{
    const QModelIndex at = StringGrid1->currentIndex();
    return at.isValid() ? at.row() + 1 : 0;
}

// --- Paging and redisplay ----------------------------------------------------

void TDataList::Button1Click()
{
    if (Links.redisplay) Links.redisplay();
}

void TDataList::Button6Click()
{
    if (Links.previous) Links.previous();
}

void TDataList::Button7Click()
{
    if (Links.next) Links.next();
}

void TDataList::Button8Click()
{
    if (Links.identical) Links.identical();
}

void TDataList::SpikesClick()
{
    if (Links.spikes) Links.spikes();
}

void TDataList::Button4Click() { hide(); }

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
void TDataList::Label5Click() { Label5->SetText(""); }

void TDataList::Edit3Change()
{
    if (Edit3->text().isEmpty()) return;
    const int n = BoxInteger(Edit3);
    if (n >= 1 && n <= data_.DataCount()) MoveToData(n);
}

void TDataList::MoveToData(int k)
{
    if (k < 1 || k > data_.DataCount() || CurrentData() == k) return;
    PlaceCurrent(k, std::max(CurrentChannel(), 1));
    StringGrid1Click();
}

void TDataList::PlaceCurrent(int k, int channel, bool jump)
{
    const QModelIndex target = model_->index(k - 1, channel - 1);
    const bool wasMoving = moving_;
    moving_ = true;
    StringGrid1->setCurrentIndex(target);
    moving_ = wasMoving;
    if (!jump) {
        StringGrid1->scrollTo(target);
        return;
    }
    // A jump shows the row whole with a row above and below it; one already
    // in sight so stays where it is.
    const QRect row = StringGrid1->visualRect(target);
    const QRect around = row.adjusted(0, -row.height(), 0, row.height());
    const QRect sight = StringGrid1->viewport()->rect();
    if (row.isEmpty() || around.top() < sight.top() || around.bottom() > sight.bottom())
        StringGrid1->scrollTo(target, QAbstractItemView::PositionAtCenter);
    else
        StringGrid1->scrollTo(target);  // the column, when off to the side
}

void TDataList::PopupAt(const QPoint& at)
{
    const QModelIndex clicked = StringGrid1->indexAt(at);
    // The row clicked becomes the current one, so the question names it;
    // that is no click for picking.
    if (clicked.isValid()) PlaceCurrent(clicked.row() + 1, clicked.column() + 1, false);
    PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at));
}

void TDataList::StringGrid1Click()
{
    const int k = CurrentData();
    if (k < 1) return;
    State.lastClickedColumn = CurrentChannel();
    const bool interpolation = State.interpolationPicking;
    if (!interpolation && !State.additionPicking) {
        // Selection for deletion.
        SetBoxInteger(Edit1, k);
        SetBoxInteger(Edit2, k);
        return;
    }
    // Both pickings share the stage and the boxes; the interpolation's
    // prompts win when both are on.
    if (State.pickStage == 0) {
        SetBoxInteger(Edit1, k);
        State.pickStage = 1;
        Label8->SetText(T(interpolation ? text::kPickAfter : text::kPickLast));
    } else {
        SetBoxInteger(Edit2, k);
        State.pickStage = 0;
        Label8->SetText(T(interpolation ? text::kPressInterpolate : text::kPressAdd));
    }
}

// --- Corrections' common step and typed values ---------------------------------

void TDataList::MarkModified() { session_.MarkModified(); }

bool TDataList::CellTyped(int channel, int data, const QString& typed)
{
    std::string sjis;
    try {
        sjis = Utf8ToSjis(typed.toStdString());
    } catch (const EncodingError& e) {
        Dialogs().Warning(this, QString::fromUtf8(e.what()), T(text::kCellCaption));
        return false;
    }
    if (const std::string problem = CellTextProblem(sjis); !problem.empty()) {
        Dialogs().Warning(this, QString::fromStdString(problem), T(text::kCellCaption));
        return false;
    }
    // Leaving or loading asks first; the status text and the exit button
    // belong to the corrections.
    session_.Type(channel, data, sjis);
    return true;
}

// --- Saving ------------------------------------------------------------------

void TDataList::SaveKey()
{
    if (Button2->isEnabled()) Button2Click();
}

void TDataList::Button2Click()
{
    const QString proposed = QFile::decodeName(QByteArray::fromStdString(data_.FileName()));
    const QString chosen = Dialogs().SaveFile(this, T(text::kFilter), proposed);
    if (chosen.isEmpty()) return;
    const std::string path = QFile::encodeName(chosen).toStdString();
    const std::string target = RecordPath(path);
    // The dialog asked about the name as chosen; ask again for the name
    // with ".csv" appended.
    if (target != path && QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(target))) &&
        !Dialogs().Question(this, T(text::kReplace).arg(QFile::decodeName(QByteArray::fromStdString(target))),
                            T(text::kReplaceCaption)))
        return;
    // Not over a record another running copy has open.
    if (const std::string busy = SaveRefusal(target); !busy.empty()) {
        Dialogs().Warning(this, QString::fromStdString(busy), T(text::kSaveErrorCaption));
        return;
    }
    TFileIdentity written;
    std::string file;
    try {
        file = WriteRecord(path, data_, &written);
    } catch (const RecordError& e) {
        Dialogs().Warning(this, QString::fromUtf8(e.what()), T(text::kSaveErrorCaption));
        return;
    }
    session_.Saved(file, &written);
}

// --- Row deletion -------------------------------------------------------------

void TDataList::Button3Click()
{
    const int f = BoxInteger(Edit1);
    const int l = BoxInteger(Edit2);
    // Refused before the question: a reversed range, or one reaching
    // outside the data, would move rows that were not named.
    if (!DeletionRangeValid(data_, f, l)) {
        Refused(CorrectionRefused(Refusal::DeletionRange), 0);
        return;
    }
    const int n = l - f + 1;
    const QString question =
        f == l ? T(text::kDeleteOneRow).arg(f).arg(n) : T(text::kDeleteRowRange).arg(f).arg(l).arg(n);
    if (!Dialogs().Question(this, question, T(text::kDeleteRowsCaption))) return;
    session_.DeleteRows(f, l);
}

void TDataList::N1Click()
{
    const int k = CurrentData();
    if (k < 1) return;
    if (!Dialogs().Question(this, T(text::kDeleteClicked).arg(k), T(text::kDeleteRowCaption))) return;
    session_.DeleteRows(k, k);
}

// --- Range picking ------------------------------------------------------------

void TDataList::CheckBox1Click()
{
    SwitchPicking(State.interpolationPicking, CheckBox1->isChecked(), Button5, text::kPickBefore);
}

void TDataList::CheckBox2Click()
{
    SwitchPicking(State.additionPicking, CheckBox2->isChecked(), Button9, text::kPickFirst);
}

void TDataList::SwitchPicking(bool& picking, bool on, QPushButton* button, const char* prompt)
{
    picking = on;
    if (on) {
        State.pickStage = 0;
        button->setEnabled(true);
    }
    Label8->SetText(on ? T(prompt) : QString());
}

// --- Interpolation, constant addition, undo ----------------------------------

bool TDataList::ChannelPicked()
{
    if (ChannelUsable(data_, session_.EditChannel())) return true;
    Dialogs().Warning(this, T(text::kNoChannel), T(text::kChannelErrorCaption));
    return false;
}

bool TDataList::Refused(const CorrectionRefused& refusal, int k)
{
    const int n = data_.DataCount();
    const QString row = T(text::kRowErrorCaption);
    switch (refusal.reason()) {
    case Refusal::NoChannel: Dialogs().Warning(this, T(text::kNoChannel), T(text::kChannelErrorCaption)); return false;
    case Refusal::NoPoint: Dialogs().Warning(this, T(text::kNoPoint), T(text::kChannelErrorCaption)); return false;
    case Refusal::DeletionRange: Dialogs().Warning(this, T(text::kDeletionRange).arg(n), row); return true;
    case Refusal::InterpolationRange: Dialogs().Warning(this, T(text::kInterpolationRange), row); return true;
    case Refusal::AdditionRange: Dialogs().Warning(this, T(text::kAdditionRange), row); return true;
    case Refusal::OutsideData: Dialogs().Warning(this, T(text::kOutsideData).arg(n), row); return true;
    case Refusal::MissingNeighbour:
        if (k > 0)
            Dialogs().Warning(this, T(text::kPointNeighbours).arg(k).arg(n - 1), row);
        else
            Dialogs().Warning(this, T(text::kAutomaticNeighbours).arg(n - 1), row);
        return true;
    case Refusal::BeyondSingle:
        Dialogs().Warning(this, T(text::kBeyondSingle), T(text::kNumberErrorCaption));
        return false;
    }
    return false;
}

bool TDataList::Button5Click()
{
    if (!ChannelPicked()) return false;
    const int channel = session_.EditChannel();
    if (!State.interpolationPicking) {
        const int k = session_.PickedData();
        try {
            session_.InterpolatePoint(channel, k);
        } catch (const CorrectionRefused& e) {
            Refused(e, k);
            return false;
        }
        Button5->setEnabled(false);
        if (Links.pointInterpolated) Links.pointInterpolated();
    } else {
        const int before = BoxInteger(Edit1);
        const int after = BoxInteger(Edit2);
        try {
            session_.InterpolateRows(channel, before, after);
        } catch (const CorrectionRefused& e) {
            // A range that cannot be used ends the picking.
            if (Refused(e, 0)) CheckBox1->setChecked(false);
            return false;
        }
        CheckBox1->setChecked(false);
    }
    Button1Click();
    return true;
}

void TDataList::Button9Click()
{
    if (!State.additionPicking) {
        // Nothing to add, but the step runs as after an addition.
        session_.MarkModified();
        Button1Click();
        return;
    }
    if (!ChannelPicked()) return;
    const int channel = session_.EditChannel();
    const int first = BoxInteger(Edit1);
    const int last = BoxInteger(Edit2);
    const bool automatic = CheckBox3->isChecked();
    float constant = 0;
    const QString typed = Edit4->text();
    const std::string constantText = ToSjisLenient(typed);
    try {
        constant = session_.AddConstant(channel, first, last, constantText, automatic);
    } catch (const CorrectionRefused& e) {
        if (Refused(e, 0)) CheckBox2->setChecked(false);
        return;
    } catch (const ConversionError& e) {
        // The constant is named as typed: its Shift-JIS form shows "?" for
        // what Shift-JIS cannot hold.
        if (e.text() == constantText) throw ConversionError(e.kind(), constantText, typed.toStdString());
        throw;
    }
    if (automatic) Edit4->setText(QString::fromStdString(FourDecimals(constant)));
    CheckBox2->setChecked(false);
    Button1Click();
}

void TDataList::StringGrid1DblClick()
{
    const int k = CurrentData();
    if (k < 1) return;
    State.lastClickedColumn = CurrentChannel();
    if (!ChannelPicked() || CurrentChannel() != session_.EditChannel()) return;
    try {
        session_.InterpolatePoint(session_.EditChannel(), k);
    } catch (const CorrectionRefused& e) {
        Refused(e, k);
        return;
    }
    Button1Click();
}

void TDataList::Button10Click()
{
    if (!ChannelPicked()) return;
    session_.Restore(session_.EditChannel());
    Button10->setEnabled(false);
    // The picked sample may be interpolated again; with no pick left (it
    // was deleted, or another record loaded) only a range can be.
    Button5->setEnabled(session_.PickedData() != 0 || State.interpolationPicking);
    Button1Click();
}

// --- The history --------------------------------------------------------------

void TDataList::UndoClick()
{
    if (!session_.CanUndo()) return;
    session_.Undo();
    if (Links.refresh) Links.refresh();
}

void TDataList::RedoClick()
{
    if (!session_.CanRedo()) return;
    session_.Redo();
    if (Links.refresh) Links.refresh();
}

void TDataList::HistoryClick()
{
    ShowClear(historyWindow_, this);
}

// --- The session's notices ------------------------------------------------------

void TDataList::BeforeChange(const TChange& change)
{
    changeData_ = CurrentData();
    changeChannel_ = std::max(CurrentChannel(), 1);
    // The view's own moves of the current cell are no clicks.
    moving_ = true;
    const TRowChange& rows = change.rows;
    begun_ = Begun::None;
    if (change.cause == TChange::Cause::Loaded || rows.numbers) {
        model_->BeginReset();
        begun_ = Begun::Reset;
    } else if (rows.kind == TRowChange::Kind::Removed) {
        model_->BeginRemoveData(rows.first, rows.first + rows.count - 1);
        begun_ = Begun::Remove;
    } else if (rows.kind == TRowChange::Kind::Inserted) {
        model_->BeginInsertData(rows.first, rows.first + rows.count - 1);
        begun_ = Begun::Insert;
    }
}

void TDataList::AfterChange(const TChange& change)
{
    const TRowChange& rows = change.rows;
    const int n = data_.DataCount();
    switch (std::exchange(begun_, Begun::None)) {
    case Begun::Reset: model_->EndReset(); break;
    case Begun::Remove: model_->EndRemoveData(); break;
    case Begun::Insert: model_->EndInsertData(); break;
    case Begun::None: break;
    }
    if (change.failed) {
        // The change was made in part or not at all: the view reads the
        // record anew and the current cell stays where it can.
        model_->BeginReset();
        model_->EndReset();
        if (changeData_ >= 1 && n > 0 && data_.ChannelCount() > 0)
            PlaceCurrent(std::min(changeData_, n), std::min(changeChannel_, data_.ChannelCount()));
        Label3->SetText(QString::number(n) + T(text::kData));
    } else if (change.cause == TChange::Cause::Loaded) {
        // As a string grid's: the first data cell, placed without a click.
        if (n > 0 && data_.ChannelCount() > 0) PlaceCurrent(1, 1);
    } else if (rows.kind != TRowChange::Kind::None) {
        // The current cell stays on its sample, or on the one that moved
        // into its place.
        if (changeData_ >= 1 && n > 0) PlaceCurrent(rows.FollowOrNext(changeData_, n), changeChannel_);
        Label3->SetText(QString::number(n) + T(text::kData));
    } else if (change.last >= change.first && change.channel >= 1) {
        model_->ValuesChanged(change.channel, change.first, change.last);
    }
    moving_ = false;
}

void TDataList::Marked(TMark mark)
{
    switch (mark) {
    case TMark::Correction:
    case TMark::RunRemoval: Label5->SetText(T(text::kCorrected)); break;
    case TMark::BackToClean:
    case TMark::Loaded: Label5->SetText(""); break;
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

void TDataList::HistoryChanged() { Button10->setEnabled(session_.RestoreRecord().ready); }

}  // namespace trevalon
