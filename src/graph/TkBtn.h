#pragma once
// TTkBtn: a push button whose face is a picture stretched over the whole
// button, with panel bevels and a transparent caption on top; it looks
// pressed while the left mouse button is held on it.

#include <QImage>
#include <QWidget>

namespace trevalon {

class TTkBtn : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { None, Lowered, Raised };

    explicit TTkBtn(QWidget* parent = nullptr);

    const QImage& PictureImg() const { return picture_; }
    // Copies the picture; the caller keeps its own.
    void Set_Picture(const QImage& picture);

    QString Caption;
    Qt::Alignment Alignment = Qt::AlignHCenter;
    int BevelWidth = 1;
    QColor Color;  // the button face colour unless set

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
