#include "Platform.h"

#include "data/Numbers.h"
#include "data/ShiftJis.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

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
    // Starting the desktop's opener is no success yet: it may find nothing
    // to open the page with, which only its exit status tells.
    return QFileInfo(path).isFile() && RunOpener("xdg-open", {path});
}

bool RunOpener(const QString& program, const QStringList& arguments, int settleMs)
{
    auto* opener = new QProcess;
    // No pipes: a viewer that outlives the wait must not write into one.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->setStandardInputFile(QProcess::nullDevice());
    opener->start(program, arguments);
    if (!opener->waitForStarted()) {
        delete opener;
        return false;
    }
    if (opener->waitForFinished(settleMs)) {
        const bool ok = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
        delete opener;
        return ok;
    }
    // Still running: deleting the QProcess would kill it, so it is released
    // only when it ends (and not at all if the program ends first).
    QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
    return true;
}

void SetDocumentOpener(std::function<bool(const QString&)> opener) { documentOpener = std::move(opener); }

QString FromSjis(std::string_view sjis) { return QString::fromStdString(SjisToUtf8Lenient(sjis)); }

std::string ToSjisLenient(const QString& text) { return Utf8ToSjisLenient(text.toStdString()); }

int BoxInteger(const QLineEdit* box)
{
    const QString typed = box->text();
    const std::string sjis = ToSjisLenient(typed);
    try {
        return StrictInteger(sjis);
    } catch (const ConversionError&) {
        // Named as typed: the Shift-JIS form shows "?" for what it cannot hold.
        throw ConversionError(ConversionError::Kind::Integer, sjis, typed.toStdString());
    }
}

void SetBoxInteger(QLineEdit* box, int value) { box->setText(QString::number(value)); }

}  // namespace trevalon
