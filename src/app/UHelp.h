#pragma once
// The help page in a window of the program's own, for a desktop without a
// browser to start.

#include <QWidget>

class QTextBrowser;

namespace trevalon {

class THelp : public QWidget {
    Q_OBJECT
public:
    explicit THelp(QWidget* parent);
    // Shows the page (an HTML file) and brings the window to the front.
    void ShowPage(const QString& path);
    QTextBrowser* Browser;
};

}  // namespace trevalon
