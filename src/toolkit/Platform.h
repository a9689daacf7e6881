#pragma once
// The few system services the windows use, each replaceable in tests.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QLineEdit;

namespace trevalon {

// The system beep.
void Beep();
int BeepCount();

// Opens a document with the desktop's default application; false when it
// cannot be opened (at once when the desktop has no browser to start).
bool OpenDocument(const QString& path);
// Whether the desktop's opener exists and has a browser for a web page.
bool BrowserAvailable();

// The busy pointer over every window while it lives.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
// Runs the program that opens documents with arguments and waits for it at
// most settleMs: true when it ends successfully, or is still running then
// (it has started a viewer that stays; it is left to run); false when it
// cannot start or ends with a failure ("no method available").
bool RunOpener(const QString& program, const QStringList& arguments, int settleMs = 3000);
// Replaces how documents are opened (tests); an empty function restores it.
void SetDocumentOpener(std::function<bool(const QString&)> opener);

// Display text from Shift-JIS bytes, and typed text to Shift-JIS bytes.
QString FromSjis(std::string_view sjis);
std::string ToSjisLenient(const QString& text);

// The whole number in a box (strict; throws the conversion error, whose
// message shows the text as typed).
int BoxInteger(const QLineEdit* box);
void SetBoxInteger(QLineEdit* box, int value);

}  // namespace trevalon
