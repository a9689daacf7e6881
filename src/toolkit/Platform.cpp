#include "Platform.h"

#include "data/Numbers.h"
#include "data/ShiftJis.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>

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
    return QFileInfo(path).isFile() && BrowserAvailable() && RunOpener("xdg-open", {path});
}

bool BrowserAvailable()
{
    if (QStandardPaths::findExecutable("xdg-open").isEmpty()) return false;
    // Where xdg-open looks on a desktop of its own (a web page's default
    // application) and on a bare window manager ($BROWSER, then the usual
    // browsers); without any it fails only after trying them all.
    if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
    for (const char* browser : {"x-www-browser", "firefox", "firefox-esr", "chromium", "chromium-browser",
                                "google-chrome", "epiphany", "epiphany-browser", "konqueror", "falkon", "midori"})
        if (!QStandardPaths::findExecutable(browser).isEmpty()) return true;
    QProcess query;
    query.setStandardInputFile(QProcess::nullDevice());
    query.start("xdg-mime", {"query", "default", "text/html"});
    if (!query.waitForStarted()) return false;
    if (!query.waitForFinished(2000)) {
        query.kill();
        query.waitForFinished();
        return true;  // slow to answer: let xdg-open itself tell
    }
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

BusyCursor::BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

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
