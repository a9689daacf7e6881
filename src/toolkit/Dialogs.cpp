#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>
#include <vector>

namespace trevalon {

namespace {

class RealDialogs : public IDialogs {
public:
    bool Question(QWidget* parent, const QString& text, const QString& caption) override
    {
        return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    }
    void Warning(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
    }
    void Message(QWidget* parent, const QString& text, const QString& caption) override
    {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
        box.exec();
    }
    int Choice(QWidget* parent, const QString& text, const QString& caption, const QStringList& choices) override
    {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
        std::vector<QAbstractButton*> buttons;
        for (const QString& c : choices) buttons.push_back(box.addButton(c, QMessageBox::AcceptRole));
        if (!buttons.empty()) box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        box.exec();
        const auto chosen = std::find(buttons.begin(), buttons.end(), box.clickedButton());
        return chosen == buttons.end() ? -1 : static_cast<int>(chosen - buttons.begin());
    }
    void Error(QWidget* parent, const QString& text) override
    {
        QMessageBox::critical(parent, QApplication::applicationName(), text, QMessageBox::Ok);
    }
    QString OpenFile(QWidget* parent, const QString& filter) override
    {
        return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    }
    QString SaveFile(QWidget* parent, const QString& filter, const QString& proposed) override
    {
        return QFileDialog::getSaveFileName(parent, QString(), proposed, filter);
    }
};

RealDialogs realDialogs;
IDialogs* current = &realDialogs;
int quitRequests = 0;

}  // namespace

IDialogs& Dialogs() { return *current; }
void SetDialogs(IDialogs* dialogs) { current = dialogs ? dialogs : &realDialogs; }

void RequestQuit()
{
    ++quitRequests;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

int QuitRequests() { return quitRequests; }

}  // namespace trevalon
