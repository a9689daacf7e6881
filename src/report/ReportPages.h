#pragma once
// The pages of the report: A4, a column of text between margins, each page
// headed by the record's name and footed by its number of all; texts
// wrapped (between words where there are any, else anywhere: a path or a
// hash is never cut), tables whose rows go to the next page whole, with
// their captions again. Laid out twice: once to count the pages (nothing
// painted), once to paint them, so "3 / 12" is known on every page.

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

namespace trevalon {

struct TTable {
    QStringList captions;
    std::vector<double> widths;  // each column's share of the width
    std::vector<QStringList> rows;
};

class TPages {
public:
    // device: the PDF writer (its metrics lay the texts out); painter: null
    // while counting. name: every page's heading; total: the pages, once
    // counted (0 before).
    TPages(QPagedPaintDevice& device, QPainter* painter, const QString& name, int total);
    ~TPages();
    TPages(const TPages&) = delete;
    TPages& operator=(const TPages&) = delete;

    bool Painting() const { return painter_ != nullptr; }
    QPainter* Painter() const { return painter_; }
    double Mm(double mm) const { return mm * dpi_ / 25.4; }
    double Width() const { return right_ - left_; }
    int Pages() const { return page_; }

    const QFont& Body() const { return body_; }
    QFont Bold(double points) const;

    void Title(const QString& text);
    void Heading(const QString& text);
    void Paragraph(const QString& text, const QFont& font);
    void Paragraph(const QString& text) { Paragraph(text, body_); }
    void Table(const TTable& table);
    // Room of height h (device pixels) at the place reached, on a new page
    // when this one has too little; paint(rect) draws there when painting.
    void Block(double h, const std::function<void(const QRectF&)>& paint);
    void Space(double mm) { y_ += Mm(mm); }
    // A text laid out in width as the pages lay it out: its height, and the
    // text drawn with its top-left corner at (x, y) when painting.
    double Height(const QString& text, const QFont& font, double width) const;
    void Write(const QString& text, const QFont& font, double x, double y, double width) const;
    void NewPage();

private:
    struct Laid;
    // text laid out in width (a line when it fits, else wrapped).
    Laid Lay(const QString& text, const QFont& font, double width) const;
    void Draw(const Laid& laid, double x, double y) const;
    void StartPage();
    void Furnish();  // the heading and the number of the page begun

    QPagedPaintDevice& device_;
    QPainter* painter_;
    QString name_;
    int total_;
    double dpi_;
    double left_, right_, top_, bottom_;  // the column, device pixels
    double y_ = 0;
    int page_ = 0;
    QFont body_, small_;
};

}  // namespace trevalon
