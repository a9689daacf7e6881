#include "Recovery.h"

#include "toolkit/Dialogs.h"

#include <QDateTime>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace trevalon {

// Every text of the restore of unsaved changes.
namespace {
namespace text {
const char* const kCaption = "変更の復元";
const char* const kAsk = "保存されていない変更が残っています．\n\n%1\n変更 %2 件（最後の変更 %3）\n\n"
                         "変更を復元しますか？";
const char* const kRestore = "復元する";
const char* const kDiscard = "破棄する";
const char* const kRecordChanged = "データファイルが前回の変更の後で書き換えられているため，変更を復元できません．\n\n%1\n\n"
                                   "変更の記録は次の名前で残しました．\n%2";
const char* const kUnreadable = "変更の記録を読めないため，復元できません（%1）．\n\n変更の記録は次の名前で残しました．\n%2";
const char* const kDamaged = "変更の記録の途中が壊れていたため，その手前までの変更 %1 件を復元しました．";
const char* const kNotMade = "変更 %1 件目を復元できなかったため，その手前までを復元しました（%2）．";
const char* const kKeptAs = "\n変更の記録は次の名前で残しました．\n%1";
const char* const kBusyCaption = "ファイル使用中";
const char* const kBusy = "このデータファイルは，別に起動している TREVALON で修正中のため開けません．\n\n%1";
const char* const kProblemCaption = "変更の記録";
}  // namespace text

QString T(const char* s) { return QString::fromUtf8(s); }
QString Path(const std::string& p) { return QFile::decodeName(QByteArray::fromStdString(p)); }

}  // namespace

TRecovery AskAboutJournal(QWidget* parent, const TJournalInfo& journal)
{
    const QString when = QDateTime::fromMSecsSinceEpoch(journal.lastTime).toString("yyyy/MM/dd HH:mm:ss");
    const QString question =
        T(text::kAsk).arg(Path(journal.recordPath)).arg(journal.changes).arg(when);
    // Only a choice of "破棄する" discards; a box closed otherwise restores,
    // so nothing is lost by a slip.
    return Dialogs().Choice(parent, question, T(text::kCaption), {T(text::kRestore), T(text::kDiscard)}) == 1
               ? TRecovery::Discard
               : TRecovery::Restore;
}

TLeftJournal FindLeftJournal(QWidget* parent, const std::string& folder, const std::string& realPath,
                             const TFileIdentity& identity)
{
    TLeftJournal left;
    const std::string path = JournalPathFor(folder, realPath);
    if (!QFile::exists(Path(path))) return left;
    try {
        left.info = ReadJournal(path);
    } catch (const JournalError& e) {
        std::string aside = path;
        try {
            aside = KeepAside(path);
        } catch (const JournalError&) {
        }
        Dialogs().Warning(parent, T(text::kUnreadable).arg(QString::fromUtf8(e.what()), Path(aside)), T(text::kCaption));
        return left;
    }
    // Made again only on the very bytes they were made on.
    const TFileIdentity& was = left.info.identity;
    const bool same = left.info.recordPath == realPath && was.size == identity.size &&
                      was.modifiedNs == identity.modifiedNs && was.inode == identity.inode &&
                      was.contentHash == identity.contentHash;
    if (!same) {
        std::string aside = path;
        try {
            aside = KeepAside(path);
        } catch (const JournalError&) {
        }
        Dialogs().Warning(parent, T(text::kRecordChanged).arg(Path(realPath), Path(aside)), T(text::kCaption));
        return left;
    }
    left.found = true;
    return left;
}

void RestoreJournal(QWidget* parent, const TJournalInfo& journal, TEditSession& session, TJournal& writer)
{
    std::string why;
    session.SetLog(nullptr);  // the changes are written down again below, whole
    const int made = ReplayJournal(journal, session, why);
    session.SetLog(&writer);
    // A journal not made again whole is kept as it was, beside the new one.
    const bool partly = made < static_cast<int>(journal.payloads.size()) || journal.damagedAt > 0;
    std::string aside;
    if (partly) {
        try {
            aside = KeepAside(journal.path);
        } catch (const JournalError&) {
        }
    }
    writer.Rewrite(session);
    if (!partly) return;
    const QString told = made < static_cast<int>(journal.payloads.size())
                             ? T(text::kNotMade).arg(made + 1).arg(QString::fromUtf8(why.c_str()))
                             : T(text::kDamaged).arg(made);
    Dialogs().Warning(parent, told + (aside.empty() ? QString() : T(text::kKeptAs).arg(Path(aside))), T(text::kCaption));
}

void SayBusy(QWidget* parent, const QString& path)
{
    Dialogs().Warning(parent, T(text::kBusy).arg(path), T(text::kBusyCaption));
}

void SayJournalProblem(QWidget* parent, const std::string& message)
{
    // Said when the change that met it has been shown, not in its middle.
    QPointer<QWidget> owner(parent);
    const QString said = QString::fromUtf8(message.c_str());
    QMetaObject::invokeMethod(
        parent, [owner, said] { Dialogs().Warning(owner, said, T(text::kProblemCaption)); }, Qt::QueuedConnection);
}

}  // namespace trevalon
