/*
 * Sets texts, tables and free blocks one below the other and breaks the pages. Lay measures a
 * text, Block finds room for it and moves y_ on, and Draw paints it if there is a painter. Without
 * a painter the same steps run and only the painting is left out, so both passes break the pages
 * at the same places. What moves y_ or page_ must therefore stay outside the paint callbacks,
 * which the counting pass never runs.
 */
#include "ReportPages.h"

#include "toolkit/Fonts.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <memory>

namespace trevalon {

namespace {

const QColor kRule(170, 170, 170);
const QColor kCaptionBack(232, 240, 236);
// A cell holds at most this many lines; what is beyond is left out, and
// said: a hostile text makes no row taller than a page.
constexpr int kMaxCellLines = 24;

QFont Face(double points, bool bold)
{
    QFont f;
    f.setFamilies(kPGothicFaces);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

}  // namespace

// A text measured once and ready to be drawn. The layout is shared, so a Laid can be copied into a
// table row's vector without being laid out again.
struct TPages::Laid {
    QString text;
    QFont font;
    double height = 0;
    double ascent = 0;
    std::shared_ptr<QTextLayout> layout;  // null for a text on one line
};

// The order matters: Lay needs left_ and right_ through Width(), and top_ needs the height of the
// heading, which grows when a long name wraps. StartPage then draws on page 1, so a painter given
// here must already be active on the device.
TPages::TPages(QPagedPaintDevice& device, QPainter* painter, const QString& name, int total)
    : device_(device), painter_(painter), name_(name), total_(total), dpi_(device.logicalDpiY()),
      body_(Face(8.5, false)), small_(Face(7.5, false))
{
    left_ = Mm(18);
    right_ = device.width() - Mm(15);
    const Laid head = Lay(name_, small_, Width());
    top_ = Mm(10) + head.height + Mm(5);
    bottom_ = device.height() - Mm(16);
    StartPage();
}

TPages::~TPages() = default;

QFont TPages::Bold(double points) const { return Face(points, true); }

TPages::Laid TPages::Lay(const QString& text, const QFont& font, double width) const
{
    Laid laid;
    laid.text = text;
    laid.font = font;
    // Measured against the device, so heights and widths come in the same device pixels as the
    // margins.
    const QFontMetricsF fm(font, &device_);
    laid.ascent = fm.ascent();
    if (!text.contains('\n') && fm.horizontalAdvance(text) <= width) {
        laid.height = fm.lineSpacing();
        return laid;
    }
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    auto layout = std::make_shared<QTextLayout>(text, font, &device_);
    layout->setTextOption(option);
    for (int pass = 0; pass < 2; ++pass) {
        layout->beginLayout();
        double y = 0;
        int lines = 0;
        bool more = false;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            if (lines == kMaxCellLines) {
                more = true;
                break;
            }
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
            ++lines;
        }
        layout->endLayout();
        laid.height = y;
        if (!more) break;
        // Too long: the lines that fit, less one, and a word that says so.
        const QTextLine last = layout->lineAt(kMaxCellLines - 2);
        const QString kept = text.left(last.textStart() + last.textLength());
        layout = std::make_shared<QTextLayout>(kept + QString::fromUtf8("…（以下略）"), font, &device_);
        layout->setTextOption(option);
    }
    laid.layout = layout;
    return laid;
}

void TPages::Draw(const Laid& laid, double x, double y) const
{
    if (!painter_) return;
    if (laid.layout) {
        laid.layout->draw(painter_, QPointF(x, y));
        return;
    }
    painter_->setFont(laid.font);
    // drawText wants the baseline, while y is the top of the text; hence the ascent. A layout is
    // drawn from its top-left corner as it is.
    painter_->drawText(QPointF(x, y + laid.ascent), laid.text);
}

double TPages::Height(const QString& text, const QFont& font, double width) const
{
    return Lay(text, font, width).height;
}

void TPages::Write(const QString& text, const QFont& font, double x, double y, double width) const
{
    if (painter_) Draw(Lay(text, font, width), x, y);
}

void TPages::StartPage()
{
    // Counted before Furnish, which prints the number.
    ++page_;
    y_ = top_;
    Furnish();
}

void TPages::NewPage()
{
    // The device turns the page first, as StartPage draws the heading at once. While counting,
    // only page_ moves.
    if (painter_) device_.newPage();
    StartPage();
}

void TPages::Furnish()
{
    if (!painter_) return;
    // A page can break in the middle of a caller's work, so the caller's pen and font are put back
    // afterwards.
    painter_->save();
    painter_->setPen(Qt::black);
    Draw(Lay(name_, small_, Width()), left_, Mm(10));
    painter_->setPen(QPen(kRule, Mm(0.2)));
    painter_->drawLine(QPointF(left_, top_ - Mm(2.5)), QPointF(right_, top_ - Mm(2.5)));
    painter_->setPen(Qt::black);
    const QString number = total_ > 0 ? QString("%1 / %2").arg(page_).arg(total_) : QString::number(page_);
    const QFontMetricsF fm(small_, &device_);
    painter_->setFont(small_);
    painter_->drawText(QPointF((left_ + right_ - fm.horizontalAdvance(number)) / 2, device_.height() - Mm(9)), number);
    painter_->restore();
}

void TPages::Block(double h, const std::function<void(const QRectF&)>& paint)
{
    // A page with nothing on it yet is not left: a block taller than a page is painted there and
    // runs over, where a new page would give no more room.
    if (y_ + h > bottom_ && y_ > top_) NewPage();
    if (painter_ && paint) paint(QRectF(left_, y_, Width(), h));
    y_ += h;
}

void TPages::Title(const QString& text)
{
    const Laid laid = Lay(text, Bold(16), Width());
    Block(laid.height + Mm(3), [&](const QRectF& r) { Draw(laid, r.left(), r.top()); });
}

void TPages::Heading(const QString& text)
{
    const Laid laid = Lay(text, Bold(11), Width());
    // Not alone at the foot of a page: a heading takes a few lines after it.
    const QFontMetricsF fm(body_, &device_);
    // Room is asked for the gap, the heading and four lines of body text. At the top of a page the
    // gap is dropped.
    if (y_ + Mm(4) + laid.height + 4 * fm.lineSpacing() > bottom_ && y_ > top_) NewPage();
    Space(y_ > top_ ? 4 : 0);
    Block(laid.height + Mm(1.5), [&](const QRectF& r) { Draw(laid, r.left(), r.top()); });
}

void TPages::Paragraph(const QString& text, const QFont& font)
{
    const Laid laid = Lay(text, font, Width());
    Block(laid.height + Mm(1), [&](const QRectF& r) { Draw(laid, r.left(), r.top()); });
}

// The widths are shares, not lengths: 1 and 3 give a quarter and three quarters of the column.
// Rows are measured before they are placed, as the tallest cell decides the height and so the
// page.
void TPages::Table(const TTable& table)
{
    const double pad = Mm(1);
    double share = 0;
    for (const double w : table.widths) share += w;
    std::vector<double> widths, xs;
    double x = left_;
    for (const double w : table.widths) {
        xs.push_back(x);
        widths.push_back(Width() * w / share);
        x += widths.back();
    }
    auto row = [&](const QStringList& cells, const QFont& font) {
        std::vector<Laid> laid;
        double h = 0;
        for (size_t c = 0; c < widths.size(); ++c) {
            // A row with too few cells is filled up with empty ones; cells beyond the columns are
            // not shown.
            laid.push_back(Lay(c < static_cast<size_t>(cells.size()) ? cells[static_cast<int>(c)] : QString(), font,
                               widths[c] - 2 * pad));
            h = std::max(h, laid.back().height);
        }
        h += 2 * pad;
        return std::make_pair(std::move(laid), h);
    };
    const auto captions = row(table.captions, Bold(7.5));
    // The painter is used here without a check, because Block calls this only when painting.
    auto paint = [&](const std::vector<Laid>& laid, double h, bool caption) {
        Block(h, [&](const QRectF& r) {
            painter_->save();
            if (caption) painter_->fillRect(r, kCaptionBack);
            painter_->setPen(QPen(kRule, Mm(0.15)));
            painter_->drawLine(r.bottomLeft(), r.bottomRight());
            if (caption) painter_->drawLine(r.topLeft(), r.topRight());
            // One line more than there are columns: the last is the right edge, taken from right_
            // and not from the sum of the widths.
            for (size_t c = 0; c <= widths.size(); ++c) {
                const double at = c < widths.size() ? xs[c] : right_;
                painter_->drawLine(QPointF(at, r.top()), QPointF(at, r.bottom()));
            }
            painter_->setPen(Qt::black);
            for (size_t c = 0; c < laid.size(); ++c) Draw(laid[c], xs[c] + pad, r.top() + pad);
            painter_->restore();
        });
    };
    // The captions with the first row, and again at the top of every page.
    int captioned = 0;  // the page they were painted on last
    for (const QStringList& cells : table.rows) {
        const auto [laid, h] = row(cells, small_);
        // Turning the page makes captioned differ from page_, so the block below paints the
        // captions again. Pages count from 1, so the initial 0 does the same for the first row.
        if (captioned == page_ && y_ + h > bottom_) NewPage();
        if (captioned != page_) {
            // Captions and row are measured together, so the captions do not stand alone at the
            // foot of a page.
            if (y_ + captions.second + h > bottom_ && y_ > top_) NewPage();
            paint(captions.first, captions.second, true);
            captioned = page_;
        }
        paint(laid, h, false);
    }
    // Without rows the loop never paints the captions, so they are painted here.
    if (table.rows.empty()) paint(captions.first, captions.second, true);
    Space(1);
}

}  // namespace trevalon
