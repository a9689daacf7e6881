#include "Platform.h"

#include "data/Numbers.h"
#include "data/ShiftJis.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>

namespace trevalon {

namespace {
int beeps = 0;
std::function<bool(const QString&)> documentOpener;
}  // namespace

void Beep()
{
    ++beeps;
    QApplication::beep();
}

int BeepCount() { return beeps; }

bool OpenDocument(const QString& path)
{
    if (documentOpener) return documentOpener(path);
    return QFileInfo(path).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void SetDocumentOpener(std::function<bool(const QString&)> opener) { documentOpener = std::move(opener); }

QString FromSjis(std::string_view sjis) { return QString::fromStdString(SjisToUtf8Lenient(sjis)); }

std::string ToSjisLenient(const QString& text) { return Utf8ToSjisLenient(text.toStdString()); }

int BoxInteger(const QLineEdit* box) { return StrictInteger(ToSjisLenient(box->text())); }

void SetBoxInteger(QLineEdit* box, int value) { box->setText(QString::number(value)); }

}  // namespace trevalon
