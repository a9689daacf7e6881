// The help page names every menu item of both windows, so a feature added
// without a word on the page fails here.
#include "ProgramFixture.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTextDocument>
#include <set>

namespace trevalon {
namespace {

using test::ProgramTest;

// The text a user reads in a menu: no mnemonic marks, no shortcut part.
QString ShownText(const QAction* a)
{
    QString t = a->text();
    t.remove(QRegularExpression("\\(&.\\)"));
    t.remove('&');
    t = t.section('\t', 0, 0).trimmed();
    if (t.endsWith("...")) t.chop(3);
    if (t.endsWith(QString::fromUtf8("…"))) t.chop(1);
    return t.trimmed();
}

void Collect(const QMenu* menu, std::set<QString>& out)
{
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) Collect(a->menu(), out);
        const QString t = ShownText(a);
        // The step values and the recent files' entries are numbers and paths.
        static const QRegularExpression listed("^\\d+( |$)");
        if (!t.isEmpty() && !listed.match(t).hasMatch()) out.insert(t);
    }
}

std::set<QString> MenuTexts(QWidget& window)
{
    std::set<QString> out;
    for (const QMenuBar* bar : window.findChildren<QMenuBar*>())
        for (const QAction* a : bar->actions())
            if (a->menu()) Collect(a->menu(), out);
    return out;
}

// Texts differ from the page only in spacing ("補　間" against "補間").
QString Squeezed(QString s)
{
    s.remove(QRegularExpression(QString::fromUtf8("[\\s　]")));
    return s;
}

QString PagePlainText()
{
    QFile f(QString(TREVALON_SOURCE_DIR) + "/help/trevalon_readme.htm");
    if (!f.open(QIODevice::ReadOnly)) return {};
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    return Squeezed(doc.toPlainText());
}

using HelpPageTest = ProgramTest;

TEST_F(HelpPageTest, NamesEveryMenuItemOfBothWindows)
{
    LoadSimple(3, 20);  // some items appear only with a record
    const QString page = PagePlainText();
    ASSERT_FALSE(page.isEmpty());
    QStringList missing;
    for (QWidget* w : {static_cast<QWidget*>(&open), static_cast<QWidget*>(&list)}) {
        const std::set<QString> texts = MenuTexts(*w);
        EXPECT_GT(texts.size(), 5u) << w->windowTitle().toStdString();
        for (const QString& t : texts)
            if (!page.contains(Squeezed(t))) missing << t;
    }
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(" / ").toStdString();
}

}  // namespace
}  // namespace trevalon
