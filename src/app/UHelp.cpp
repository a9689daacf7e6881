/*
 * Shows a local HTML page in a window of its own, filled edge to edge by a text browser.
 */
#include "UHelp.h"

#include "toolkit/Fonts.h"
#include "toolkit/Placement.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace trevalon {

// Qt::Window keeps it a separate window although it has a parent, which still deletes it.
THelp::THelp(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QString::fromUtf8("使い方"));
    Browser = new QTextBrowser(this);
    Browser->setOpenExternalLinks(true);  // links off the page go to the desktop
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
    resize(760, 640);
}

void THelp::ShowPage(const QString& path)
{
    Browser->setSource(QUrl::fromLocalFile(path));
    ShowClear(this, parentWidget());
    activateWindow();
}

}  // namespace trevalon
