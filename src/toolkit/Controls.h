#pragma once
// Small controls that stand in for the original toolkit's: labels that
// size themselves and can be clicked, an up-down bound to a box, a radio
// group, a panel that reports clicks on its free area, and placement at
// fixed positions.

#include <QFrame>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class QButtonGroup;
class QRadioButton;
class QTableView;
class QToolButton;

namespace trevalon {

// Creates a W with the given parent at (x, y) with size w × h.
template <typename W, typename... Args>
W* Place(QWidget* parent, int x, int y, int w, int h, Args&&... args)
{
    W* widget = new W(std::forward<Args>(args)..., parent);
    widget->setGeometry(x, y, w, h);
    return widget;
}

// What the original windows' frame and caption add to a window's inside.
inline constexpr int kFrameWidth = 8;
inline constexpr int kFrameHeight = 34;

// Fixes a top-level window's size so that with its frame and caption it
// measures outerWidth × outerHeight.
void SetOuterSize(QWidget* window, int outerWidth, int outerHeight);

// A label at a fixed position that takes the size of its text.
class TLabel : public QLabel {
    Q_OBJECT
public:
    TLabel(const QString& text, QWidget* parent);
    void SetText(const QString& text);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Gives a listing a frame that shows when it has the focus.
void ShowFocusFrame(QFrame* listing);
// A result listing: no headers, rows of 20 pixels, whole rows selected one
// at a time, nothing edited, a vertical scroll bar always; Tab leaves it.
void SetUpListing(QTableView* listing);

// A box for a data number or a step at (x, y): wide enough, in a face a
// little smaller than the window's, for 7 digits (1000000) whole.
inline constexpr int kNumberBoxWidth = 65;
QLineEdit* PlaceNumberBox(QWidget* parent, int x, int y, const QString& text, int w = kNumberBoxWidth);

// Creates a TLabel at (x, y) sized to its text.
TLabel* PlaceLabel(QWidget* parent, int x, int y, const QString& text);

// Up and down arrows that step a position within [Min, Max] without
// wrapping, and show it in their box. A narrower range shows the nearest
// position that fits, and the position set last comes back once it fits
// again. The box takes typing too: a typed number is the position at once
// (clamped to the range; the box shows it so when typing ends), and Up and
// Down in the box step as the arrows do, so the box alone stands for the
// pair in the Tab order.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit* associate, QWidget* parent);
    int Position() const { return position_; }
    void SetPosition(int position);
    int Min() const { return min_; }
    int Max() const { return max_; }
    void SetRange(int min, int max);
    // One step up or down, as a click on an arrow does.
    void Step(bool up);

signals:
    // An arrow was clicked, or Up or Down pressed in the box (also at the
    // end of the range).
    void clicked(bool up);
    // A number was typed and typing ended (Enter, or the focus left the
    // box) with another position than before.
    void typed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show(int position);
    void TakeTyped(const QString& text);
    void EndTyping();

    QLineEdit* associate_;
    QToolButton* up_;
    QToolButton* down_;
    int position_ = 0;
    int wanted_ = 0;  // set by the user or the program; position_ is it clamped
    int min_ = 0;
    int max_ = 100;
    std::optional<int> typedFrom_;  // the position when typing began
};

// A titled group of radio buttons in columns.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent);
    int ItemIndex() const;
    // Selects an item without counting it as a click.
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const { return buttons_[static_cast<size_t>(index)]; }
    int Count() const { return static_cast<int>(buttons_.size()); }
    // Selects an item as a user's click does.
    void ClickItem(int index);

signals:
    void clicked();

private:
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
    int last_ = -1;
};

// A raised panel; a click on its free area (not on a child) is reported.
class TPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPanel(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace trevalon

namespace trevalon {

// A picture stretched over the control; reports left clicks.
class TPicture : public QWidget {
    Q_OBJECT
public:
    TPicture(const QImage& picture, QWidget* parent);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

signals:
    void clicked();
    void pressed(Qt::MouseButton button, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage picture_;
};

}  // namespace trevalon
