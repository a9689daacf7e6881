#include "Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>


namespace trevalon {

namespace {

constexpr char kChoiceIndex[] = "trevalonChoice";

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
        const std::unique_ptr<QMessageBox> box = ChoiceBox(parent, text, caption, choices);
        box->exec();
        return ChoiceMade(*box);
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

std::unique_ptr<QMessageBox> ChoiceBox(QWidget* parent, const QString& text, const QString& caption,
                                       const QStringList& choices)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton* first = nullptr;
    for (int i = 0; i < choices.size(); ++i) {
        QPushButton* b = box->addButton(choices[i], QMessageBox::AcceptRole);
        b->setProperty(kChoiceIndex, i);  // known by this, whatever the style makes of its text
        if (!first) first = b;
    }
    if (first) box->setDefaultButton(first);
    return box;
}

int ChoiceMade(const QMessageBox& box)
{
    const QAbstractButton* clicked = box.clickedButton();
    const QVariant index = clicked ? clicked->property(kChoiceIndex) : QVariant();
    return index.isValid() ? index.toInt() : -1;
}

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
