#pragma once
// TTkBtn: a push button whose face is a picture stretched over the whole
// button, with panel bevels and a transparent caption on top; it looks
// pressed while the left mouse button is held on it.

#include <QImage>
#include <QWidget>
#include <utility>

namespace trevalon {

// A published property of a control: assigning it repaints the control.
template <class T>
class Repainting {
public:
    Repainting(QWidget* owner, T value) : owner_(owner), value_(std::move(value)) {}
    Repainting(const Repainting&) = delete;
    Repainting& operator=(const T& value)
    {
        value_ = value;
        owner_->update();
        return *this;
    }
    Repainting& operator=(const Repainting& other) { return *this = other.value_; }
    operator const T&() const { return value_; }
    const T& value() const { return value_; }
    const T* operator->() const { return &value_; }

private:
    QWidget* owner_;
    T value_;
};

class TTkBtn : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { None, Lowered, Raised };

    explicit TTkBtn(QWidget* parent = nullptr);

    const QImage& PictureImg() const { return picture_; }
    // Copies the picture; the caller keeps its own.
    void Set_Picture(const QImage& picture);

    Repainting<QString> Caption{this, {}};
    Repainting<Qt::Alignment> Alignment{this, Qt::AlignHCenter};
    Repainting<int> BevelWidth{this, 1};
    Repainting<QColor> Color;  // the button face colour unless set

    Bevel BevelOuter() const { return outer_; }
    Bevel BevelInner() const { return inner_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void SetBevelOuter(Bevel bevel);

    QImage picture_;
    Bevel outer_ = Bevel::Raised;
    Bevel inner_ = Bevel::None;
    int borderWidth_ = 0;
};

}  // namespace trevalon
