/*
 * Renders the facts of a correction as an A4 PDF held in memory. CorrectionReportPdf runs
 * Report::Lay twice over one writer: a pass without a painter counts the pages, then a second
 * paints them knowing the total. Both passes must break pages alike, so the layout must not depend
 * on whether it is being painted. Lay sets the order of the sections; their figures come from the
 * facts passed in, while the measure set supplies channel headers, colours and the data drawn.
 * Progress can stop the work at the graphs.
 */
#include "CorrectionReport.h"

#include "data/MeasureSet.h"
#include "data/ShiftJis.h"
#include "report/ReportGraph.h"
#include "report/ReportPages.h"
#include "report/ReportTexts.h"
#include "toolkit/Fonts.h"
#include "toolkit/PainterCanvas.h"
#include "toolkit/Text.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace trevalon {

namespace {

namespace text = report_text;

QString U(const std::string& s) { return QString::fromStdString(s); }

// 1234567 as "1,234,567".
QString Grouped(int64_t n)
{
    // Commas go in from the right, so the positions still to come do not shift: 1234567 gets one
    // at 4, then one at 1. The sign is kept apart, or -123456 would get a comma right behind it.
    QString digits = QString::number(n < 0 ? -n : n);
    for (int at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, ',');
    return n < 0 ? "-" + digits : digits;
}

QString Range(int first, int last)
{
    // 0 and 0 stand for no range and give an empty text; 5 and 5 give "5".
    if (first == 0 && last == 0) return {};
    return first == last ? Grouped(first) : Grouped(first) + " ～ " + Grouped(last);
}

// "2025-06-01 09:30:00+09:00"; short: without the offset.
QString When(int64_t ns, bool shortly = false)
{
    const QString t = U(LocalTimeText(ns, 0)).replace('T', ' ');
    return shortly ? t.left(19) : t;
}

// Everything but the graphs' pictures laid out on pages; the graphs only
// while painting. Returns false when progress stopped it.
class Report {
public:
    Report(const TReportFacts& facts, const TMeasureSet& set, const ReportProgress& progress)
        : f_(facts), set_(set), progress_(progress)
    {
    }

    bool Lay(TPages& pages)
    {
        Front(pages);
        Changes(pages);
        // When Graphs gives false, && skips the sections after it; otherwise the commas run them
        // in order and the result is true.
        return Graphs(pages) && (Rest(pages), Deleted(pages), true);
    }

private:
    void Front(TPages& p)
    {
        p.Title(T(text::kTitle));
        p.Paragraph(U(f_.name), p.Bold(10));
        p.Heading(T(text::kFiles));
        const TCorrectionFacts& c = f_.facts;
        TTable files{{T(text::kItem), T(text::kContent)}, {1, 3.2}, {}};
        auto add = [&](const char* item, const QString& value) { files.rows.push_back({T(item), value}); };
        add(text::kOriginal, U(c.original.path));
        add(text::kSize, T(text::kBytes).arg(Grouped(static_cast<int64_t>(c.original.size))));
        add(text::kSha, U(c.original.sha256));
        add(text::kModified, When(c.original.modifiedNs));
        if (f_.saved) {
            add(text::kSaved, U(c.saved.path));
            add(text::kSize, T(text::kBytes).arg(Grouped(static_cast<int64_t>(c.saved.size))));
            add(text::kSha, U(c.saved.sha256));
        } else {
            add(text::kSaved, T(text::kNotSaved));
        }
        add(text::kMade, When(c.savedAtMs * 1000000));
        add(text::kBy, U(c.login + "@" + c.host));
        add(text::kProgram, U(c.program));
        add(text::kShape, T(text::kShapeText).arg(f_.channels).arg(Grouped(f_.loadedData)).arg(Grouped(f_.data)));
        add(text::kChangedValues, T(text::kCount).arg(Grouped(f_.values)));
        add(text::kDeletedRows, T(text::kRows).arg(Grouped(f_.deletedRows)));
        p.Table(files);
        if (!f_.saved) p.Paragraph(T(text::kNotSavedNote));

        p.Heading(T(text::kSummary));
        if (f_.summary.empty()) {
            p.Paragraph(T(text::kNoValues));
            return;
        }
        // The titles, the numbers and the cells of a row follow the same seven columns, so a new
        // column must go into all three.
        TTable summary{{T(text::kChannel), T(text::kName), T(text::kUnit), T(text::kChangedValues), T(text::kRange),
                        T(text::kLargest), T(text::kLargestAt)},
                       {0.9, 2, 1, 1.1, 1.8, 1.2, 1.2},
                       {}};
        for (const TChannelLine& line : f_.summary) {
            summary.rows.push_back({QString::number(line.channel), U(line.name), U(line.unit), Grouped(line.values),
                                    Range(line.firstLoaded, line.lastLoaded), U(line.largestText),
                                    line.largestAt ? Grouped(line.largestAt) : QString()});
        }
        p.Table(summary);
        // This counts on one summary line per changed channel: of 8 channels with 3 lines, 5 are
        // unchanged.
        p.Paragraph(T(text::kUnchanged).arg(f_.channels - static_cast<int>(f_.summary.size())));
    }

    void Changes(TPages& p)
    {
        p.Heading(T(text::kChanges));
        const TCorrectionFacts& c = f_.facts;
        if (c.missingChanges > 0) p.Paragraph(T(text::kMissing).arg(c.missingChanges));
        if (c.changes.empty()) {
            p.Paragraph(T(text::kNoChanges));
            return;
        }
        TTable changes{{T(text::kNumber), T(text::kTime), T(text::kKind), T(text::kChannel), T(text::kRange),
                        T(text::kCountCaption), T(text::kParameters), T(text::kReason)},
                       {0.6, 2.1, 1.5, 1.1, 1.6, 0.8, 1.7, 2.3},
                       {}};
        // A long history is cut to its first kMaxTableRows changes, and the sentence after the
        // table tells how many were left out.
        const size_t shown = std::min(c.changes.size(), kMaxTableRows);
        for (size_t i = 0; i < shown; ++i) {
            const TChangeFacts& ch = c.changes[i];
            // The numbering includes the missing changes: with 3 missing, the first row is 4. A
            // channel of 0 leaves its cell empty.
            changes.rows.push_back({QString::number(c.missingChanges + static_cast<int>(i) + 1),
                                    When(ch.timeMs * 1000000, true), U(ch.kind), ch.channel ? QString::number(ch.channel) : QString(),
                                    Range(ch.first, ch.last), Grouped(ch.count), U(ch.parameters), U(ch.reason)});
        }
        p.Table(changes);
        if (shown < c.changes.size()) p.Paragraph(T(text::kChangesCut).arg(Grouped(static_cast<int64_t>(c.changes.size() - shown))));
    }

    QString Caption(size_t i, const TReportStretch& s) const
    {
        const TChannelHeader& h = set_.Header(s.channel);
        // The two numbers are filled in first and the four texts in one call, so a "%1" inside a
        // channel name is not taken for a place to fill.
        QString caption = T(text::kGraphCaption)
                              .arg(i + 1)
                              .arg(s.channel)
                              .arg(U(set_.ToUtf8(h.nameText)), U(set_.ToUtf8(h.unitText)),
                                   Range(s.firstLoaded, s.lastLoaded), Grouped(s.values));
        if (s.largest >= 0) caption += T(text::kGraphLargest).arg(U(s.largestText), Grouped(s.largestAt));
        return caption;
    }

    bool Graphs(TPages& p)
    {
        if (f_.stretches.empty()) return true;
        const size_t graphs = std::min(f_.stretches.size(), kMaxGraphs);
        p.Heading(T(text::kGraphs));
        p.Paragraph(T(text::kGraphsHowTo).arg(graphs).arg(Grouped(static_cast<int64_t>(f_.stretches.size()))));
        const double width = p.Width();
        // The proportion of the graph's own units, so that Graph can scale both directions by one
        // factor.
        const double height = width * kGraphHeight / kGraphWidth;
        for (size_t i = 0; i < graphs; ++i) {
            // Asked before a graph is painted, with the number already done; the counting pass
            // does not ask, and an empty progress is not called.
            if (p.Painting() && progress_ && !progress_(static_cast<int>(i), static_cast<int>(graphs))) return false;
            const TReportStretch& s = f_.stretches[i];
            // The caption, the legend and the graph on one page.
            const QString caption = Caption(i, s);
            const QFont bold = p.Bold(8.5);
            const double captionHeight = p.Height(caption, bold, p.Width()) + p.Mm(1);
            const double legendHeight = p.Mm(5);
            // The height asked for must be the sum of what is drawn: the caption with 1 mm below
            // it, 5 mm of legend, the graph, and 4 mm of space after it. The callback holds the
            // loop's locals by reference, so it must run before they go, and it needs a painter,
            // which the counting pass does not have.
            p.Block(captionHeight + legendHeight + height + p.Mm(4), [&](const QRectF& r) {
                p.Painter()->setPen(Qt::black);
                p.Write(caption, bold, r.left(), r.top(), r.width());
                Legend(p, QRectF(r.left(), r.top() + captionHeight, r.width(), legendHeight), s.channel);
                Graph(p, QRectF(r.left(), r.top() + captionHeight + legendHeight, r.width(), height), s);
            });
        }
        return true;
    }

    // Draws the three samples side by side. item moves x on past its label, so the order of the
    // calls is the order on the page. Save and restore keep the font, pen and brush set here out
    // of later drawing.
    void Legend(TPages& p, const QRectF& r, int channel) const
    {
        QPainter& painter = *p.Painter();
        painter.save();
        painter.setFont(p.Body());
        const QFontMetricsF fm(p.Body(), painter.device());
        double x = r.left();
        const double y = r.top() + r.height() / 2;
        auto item = [&](const QPen& pen, bool dot, const QString& label) {
            painter.setPen(pen);
            if (dot) {
                painter.setBrush(pen.color());
                painter.drawEllipse(QPointF(x + p.Mm(3), y), p.Mm(0.7), p.Mm(0.7));
            } else {
                painter.drawLine(QPointF(x, y), QPointF(x + p.Mm(6), y));
            }
            painter.setPen(Qt::black);
            // drawText takes the baseline: half the ascent less half the descent below y centres
            // the label on the sample.
            painter.drawText(QPointF(x + p.Mm(7.5), y + fm.ascent() / 2 - fm.descent() / 2), label);
            x += p.Mm(10) + fm.horizontalAdvance(label);
        };
        const QColor colour = ToQColor(set_.Colour(channel));
        item(QPen(colour, p.Mm(0.3)), false, T(text::kLegendCorrected));
        QPen grey(QColor(150, 150, 150), p.Mm(0.3), Qt::CustomDashLine);
        // Dash lengths count in pen widths: at 0.3 mm, 1.5 mm are drawn and 0.9 mm left open.
        grey.setDashPattern({5, 3});
        item(grey, false, T(text::kLegendOriginal));
        item(QPen(colour, p.Mm(0.2)), true, T(text::kLegendChanged));
        painter.restore();
    }

    // The graph is drawn in its own units, kGraphWidth across, and the painter scales them to fit
    // r. The font's pixel size is in these units as well, so the lettering scales with the graph.
    void Graph(TPages& p, const QRectF& r, const TReportStretch& s) const
    {
        QPainter& painter = *p.Painter();
        painter.save();
        painter.translate(r.topLeft());
        const double scale = r.width() / kGraphWidth;
        painter.scale(scale, scale);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QFont font;
        font.setFamilies(kPGothicFaces);
        font.setPixelSize(kGraphFontPixels);
        {
            TPainterCanvas canvas(painter, kGraphWidth, kGraphHeight, font);
            DrawStretchGraph(set_, s, canvas);
        }
        painter.restore();
    }

    void Rest(TPages& p)
    {
        if (f_.stretches.size() <= kMaxGraphs) return;
        p.Heading(T(text::kRest));
        TTable rest{{T(text::kStretch), T(text::kChannel), T(text::kRange), T(text::kCountCaption), T(text::kLargest),
                     T(text::kLargestAt)},
                    {0.8, 0.9, 2, 1, 1.3, 1.3},
                    {}};
        const size_t end = std::min(f_.stretches.size(), kMaxGraphs + kMaxTableRows);
        // The row numbers go on from those of the graph captions, which are i + 1 as well.
        for (size_t i = kMaxGraphs; i < end; ++i) {
            const TReportStretch& s = f_.stretches[i];
            rest.rows.push_back({QString::number(i + 1), QString::number(s.channel), Range(s.firstLoaded, s.lastLoaded),
                                 Grouped(s.values), U(s.largestText), s.largestAt ? Grouped(s.largestAt) : QString()});
        }
        p.Table(rest);
        if (end < f_.stretches.size())
            p.Paragraph(T(text::kRestCut).arg(Grouped(static_cast<int64_t>(f_.stretches.size() - end))));
    }

    void Deleted(TPages& p)
    {
        p.Heading(T(text::kDeleted));
        if (f_.deleted.empty()) {
            p.Paragraph(T(text::kNoDeleted));
            return;
        }
        TTable deleted{{T(text::kRange), T(text::kDeletedRows), T(text::kFirstLine)}, {1.6, 0.9, 6}, {}};
        // Both ends belong to the run: 5 to 7 is 7 - 5 + 1 = 3 rows.
        for (const TDeletedRun& run : f_.deleted)
            deleted.rows.push_back({Range(run.first, run.last), Grouped(run.last - run.first + 1), U(run.firstLine)});
        p.Table(deleted);
        if (f_.deletedCut) p.Paragraph(T(text::kDeletedCut));
    }

    // The report keeps references, so the facts, the set and the progress must outlive it.
    const TReportFacts& f_;
    const TMeasureSet& set_;
    const ReportProgress& progress_;
};

}  // namespace

QByteArray CorrectionReportPdf(const TReportFacts& facts, const TMeasureSet& set, const ReportProgress& progress)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(1200);
    writer.setTitle(T(text::kTitle) + " " + U(facts.name));
    writer.setCreator(U(facts.facts.program));
    Report report(facts, set, progress);
    const QString name = U(facts.name);
    int total = 0;
    {
        // The total is not known yet, so 0 is passed. The result of Lay can be ignored, as
        // progress is not asked in this pass.
        TPages counting(writer, nullptr, name, 0);
        report.Lay(counting);
        total = counting.Pages();
    }
    {
        // The painter ends with this block, which completes the PDF in the buffer before the
        // buffer is closed; pages, declared after it, goes first.
        QPainter painter(&writer);
        TPages pages(writer, &painter, name, total);
        if (!report.Lay(pages)) {
            // A stopped report gives an empty array, and the pages painted so far are dropped.
            painter.end();
            return {};
        }
    }
    buffer.close();
    return bytes;
}

}  // namespace trevalon
