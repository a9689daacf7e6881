#pragma once
// The few system services the windows use, each replaceable in tests.

#include <QString>
#include <functional>
#include <string>

class QLineEdit;

namespace trevalon {

// The system beep.
void Beep();
int BeepCount();

// Opens a document with the desktop's default application; false when it
// cannot be opened.
bool OpenDocument(const QString& path);
// Replaces how documents are opened (tests); an empty function restores it.
void SetDocumentOpener(std::function<bool(const QString&)> opener);

// Display text from Shift-JIS bytes, and typed text to Shift-JIS bytes.
QString FromSjis(std::string_view sjis);
std::string ToSjisLenient(const QString& text);

// The whole number in a box (strict; throws the conversion error).
int BoxInteger(const QLineEdit* box);
void SetBoxInteger(QLineEdit* box, int value);

}  // namespace trevalon
