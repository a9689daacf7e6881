/*
 * Small Qt controls placed by pixel, and the set-up of listings. Their signals tell of what the
 * user does: setting a position, an item or a picture from the program emits none of them. TUpDown
 * is the one with state to keep in step, as its buttons, the arrow keys and the typed text of its
 * box all lead to one position.
 */
#include "Controls.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QRadioButton>
#include <QHeaderView>
#include <QTableView>
#include <QToolButton>

namespace trevalon {

// Takes the size with the frame and fixes the inside to what remains, so the window cannot be
// resized.
void SetOuterSize(QWidget* window, int outerWidth, int outerHeight)
{
    window->setFixedSize(outerWidth - kFrameWidth, outerHeight - kFrameHeight);
}

TLabel::TLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void TLabel::SetText(const QString& text)
{
    setText(text);
    // The label is placed by position, not by a layout, so it has to grow with its text itself.
    adjustSize();
}

// The click counts on release, and only inside: a press dragged off the label does nothing.
void TLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

QLineEdit* PlaceNumberBox(QWidget* parent, int x, int y, const QString& text, int w)
{
    auto* box = Place<QLineEdit>(parent, x, y, w, 21, text);
    // The window's face, as large as leaves room for the frame (2 pixels a
    // side), the margins (2 a side) and the cursor; only the size is the
    // box's own.
    constexpr int kRoom = 10;
    QFont face = box->font();
    // pixelSize is -1 for a font set in points; 13 is the start then.
    int pixels = face.pixelSize() > 0 ? face.pixelSize() : 13;
    for (; pixels > 8; --pixels) {
        face.setPixelSize(pixels);
        // Seven digits must fit: in a box 60 wide they may take 50 pixels. At 8 pixels the search
        // ends, whether they fit or not.
        if (QFontMetrics(face).horizontalAdvance(QStringLiteral("0000000")) + kRoom <= w) break;
    }
    // A fresh font with only its size set lets the family still come from the parent; setting face
    // would fix that as well.
    QFont size;
    size.setPixelSize(pixels);
    box->setFont(size);
    return box;
}

TLabel* PlaceLabel(QWidget* parent, int x, int y, const QString& text)
{
    auto* label = new TLabel(text, parent);
    label->move(x, y);
    label->adjustSize();
    return label;
}

// Ties the two buttons to the box of the caller, which must not be null. The box's text is the
// starting position, brought into the range.
TUpDown::TUpDown(QLineEdit* associate, QWidget* parent)
    : QWidget(parent), associate_(associate), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);  // the box takes the keys for them
    }
    connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(false); });
    // Digits only (and a sign): a position is a whole number.
    associate_->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]{0,9}"), associate_));
    associate_->installEventFilter(this);
    // textEdited comes only from the user's typing, not from setText, so Show does not lead back
    // into TakeTyped.
    connect(associate_, &QLineEdit::textEdited, this, &TUpDown::TakeTyped);
    connect(associate_, &QLineEdit::editingFinished, this, &TUpDown::EndTyping);
    SetPosition(associate_->text().toInt());
}

void TUpDown::resizeEvent(QResizeEvent*)
{
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    // The lower button takes the odd pixel: a height of 21 gives 10 and 11.
    down_->setGeometry(0, half, width(), height() - half);
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == associate_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // While this control is disabled the keys go on to the box as usual.
        if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && isEnabled()) {
            Step(key->key() == Qt::Key_Up);
            return true;
        }
    }
    return false;
}

// Clamps wanted_, not the position shown, so a narrow range loses nothing: wanted 50 shows 20 in 0
// to 20, and 50 again once the range is 0 to 100. A max below min counts as min, as clamp needs
// them in order.
void TUpDown::SetRange(int min, int max)
{
    min_ = min;
    max_ = std::max(min, max);
    Show(std::clamp(wanted_, min_, max_));
}

void TUpDown::SetPosition(int position)
{
    // Only what fits the present range is remembered: 150 in 0 to 100 is kept as 100.
    wanted_ = std::clamp(position, min_, max_);
    Show(wanted_);
}

void TUpDown::Show(int position)
{
    // A position set while the user types ends that typing, so EndTyping then reports nothing.
    typedFrom_.reset();
    position_ = position;
    associate_->setText(QString::number(position_));
}

void TUpDown::TakeTyped(const QString& text)
{
    // Kept from the first keystroke on, to compare with when the typing ends.
    if (!typedFrom_) typedFrom_ = position_;
    bool number = false;
    const int typed = text.toInt(&number);
    // The text stays as typed: "1" on the way to "12" is not cut to the range.
    if (number) position_ = wanted_ = std::clamp(typed, min_, max_);
}

void TUpDown::EndTyping()
{
    // editingFinished also comes when nothing was typed, and may come again as the focus leaves
    // after Return.
    if (!typedFrom_) return;
    // Copied first, because Show clears typedFrom_.
    const int from = *typedFrom_;
    Show(position_);
    if (position_ != from) emit typed();
}

void TUpDown::Step(bool up)
{
    // Added as long long, so a step at the end of int's range does not overflow. At a limit the
    // position stays, yet clicked is still emitted.
    SetPosition(static_cast<int>(std::clamp<long long>(position_ + (up ? 1LL : -1LL), min_, max_)));
    emit clicked(up);
}

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this))
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(0);
    // Rounded up: 5 items in 2 columns take 3 rows, and item 4 lands in row 1 of column 1.
    const int rows = (static_cast<int>(items.size()) + columns - 1) / columns;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        buttons_.push_back(button);
        group_->addButton(button, i);
        grid->addWidget(button, i % rows, i / rows);  // items run down the first column, then the next
    }
    // Like the original control: a click counts only when it changes the item.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == last_) return;
        last_ = id;
        emit clicked();
    });
}

// -1 while no item is checked.
int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    buttons_.at(static_cast<size_t>(index))->setChecked(true);
    // setChecked does not raise idClicked, so last_ is set by hand; a later click on this same
    // item then stays silent. An index out of range makes at() throw.
    last_ = index;
}

// Acts like the user's click, so clicked is emitted when the item changes.
void TRadioGroup::ClickItem(int index) { buttons_.at(static_cast<size_t>(index))->click(); }

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

// Emits on the press, where TLabel waits for the release.
void TPanel::mousePressEvent(QMouseEvent* event)
{
    // Presses that a child (a label) leaves unhandled arrive here too.
    if (event->button() == Qt::LeftButton && !childAt(event->position().toPoint())) emit clicked();
}

}  // namespace trevalon

#include <QPainter>

namespace trevalon {

TPicture::TPicture(const QImage& picture, QWidget* parent) : QWidget(parent), picture_(picture) {}

void TPicture::SetPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void TPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the whole widget, without regard to its proportions.
    painter.drawImage(rect(), picture_);
}

void TPicture::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // The place is in the widget's pixels, not the picture's, and any button counts.
    emit pressed(event->button(), at.x(), at.y());
}

void TPicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

namespace {

// Repaints the frame when the focus comes or goes: the view itself only
// repaints its inside.
class FocusRepaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) static_cast<QWidget*>(watched)->update();
        // The event is only watched and goes on to the view.
        return false;
    }
};

}  // namespace

void SetUpListing(QTableView* listing)
{
    listing->horizontalHeader()->hide();
    listing->verticalHeader()->hide();
    QHeaderView* rows = listing->verticalHeader();
    // Fixed rows cannot be dragged or grow with their content; the minimum is set as well, so that
    // it does not stand above 20.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(20);
    rows->setDefaultSectionSize(20);
    listing->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listing->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    listing->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listing->setSelectionBehavior(QAbstractItemView::SelectRows);
    listing->setSelectionMode(QAbstractItemView::SingleSelection);
    listing->setWordWrap(false);
    // Tab leaves the listing for the next control, as in any other; the
    // arrow keys move within it.
    listing->setTabKeyNavigation(false);
    ShowFocusFrame(listing);
}

void ShowFocusFrame(QFrame* listing)
{
    // The same width either way, so nothing inside moves.
    listing->setStyleSheet(QString("%1 { border: 2px solid rgb(160, 160, 160); } %1:focus { border: 2px solid rgb(0, 120, 215); }")
                               .arg(listing->metaObject()->className()));
    // The filter is a child of the listing and is deleted with it.
    listing->installEventFilter(new FocusRepaint(listing));
}

}  // namespace trevalon
