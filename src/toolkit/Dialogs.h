#pragma once
// Every modal question, warning, message, error box and file dialog of the
// program goes through this one interface; tests install scripted answers
// so no test ever waits on a modal box.

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <memory>

class QFileDialog;
class QWidget;

namespace trevalon {

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Question icon, OK and Cancel; true only for OK.
    virtual bool Question(QWidget* parent, const QString& text, const QString& caption) = 0;
    // Warning icon, OK.
    virtual void Warning(QWidget* parent, const QString& text, const QString& caption) = 0;
    // No icon, OK.
    virtual void Message(QWidget* parent, const QString& text, const QString& caption) = 0;
    // Question icon and a button for each choice, the first the default;
    // the index of the one chosen, -1 when the box was closed otherwise.
    virtual int Choice(QWidget* parent, const QString& text, const QString& caption, const QStringList& choices) = 0;
    // The application's standard error box.
    virtual void Error(QWidget* parent, const QString& text) = 0;
    // The chosen file, or the empty text when cancelled. filter holds the
    // file types separated by ";;".
    virtual QString OpenFile(QWidget* parent, const QString& filter) = 0;
    // The save dialog asks itself before replacing an existing file.
    virtual QString SaveFile(QWidget* parent, const QString& filter, const QString& proposed) = 0;
};

// The open (AcceptOpen) or save dialog OpenFile and SaveFile show: Qt's
// own, wholly Japanese (dates in Japanese form) and wide enough for its
// texts. proposed: the file named at first (save).
std::unique_ptr<QFileDialog> FileDialog(QWidget* parent, bool save, const QString& filter, const QString& proposed);
// The folder FileDialog starts in (the empty text: the working folder).
void SetFileDialogFolder(const QString& folder);
QString FileDialogFolder();

// The message box every question, warning, message and error shows: the
// text as plain text (a file name is never taken for markup), its
// invisible characters written out and its lines broken between phrases,
// narrow enough that Qt breaks none itself.
std::unique_ptr<QMessageBox> MessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons);

// The box Choice shows (for a picture of it).
std::unique_ptr<QMessageBox> ChoiceBox(QWidget* parent, const QString& text, const QString& caption,
                                       const QStringList& choices);

// The index of the choice clicked in such a box, -1 when none was.
int ChoiceMade(const QMessageBox& box);

// The dialogs in use: the real ones unless a test installed others.
IDialogs& Dialogs();
// Installs dialogs (not owned); nullptr restores the real ones.
void SetDialogs(IDialogs* dialogs);

// Asks the application to end once control returns to the event loop.
void RequestQuit();
// How often RequestQuit was called, for tests.
int QuitRequests();

}  // namespace trevalon
