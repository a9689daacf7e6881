#include "Recovery.h"

#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"
#include "toolkit/Text.h"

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
const char* const kAskMoved = "保存されていない変更が残っています．\n\n%1\n変更 %2 件（最後の変更 %3）\n\n"
                              "データファイルは変更を記録した後で移動しています．記録したときの場所：\n%4\n\n"
                              "変更を復元しますか？";
const char* const kRestore = "復元する";
const char* const kDiscard = "破棄する";
const char* const kRestoring = "変更を復元しています…";
const char* const kRecordChanged = "データファイルが前回の変更の後で書き換えられているため，変更を復元できません．\n\n%1\n\n"
                                   "変更の記録は次の名前で残しました．\n%2";
const char* const kRecordGone = "変更を記録したデータファイルが見つからないため，変更を復元できません"
                                "（移動したか削除されています）．記録したときの場所：\n%1\n\n"
                                "変更の記録は次の名前で残しました．\n%2";
const char* const kUnreadable = "変更の記録を読めないため，復元できません（%1）．\n\n変更の記録は次の名前で残しました．\n%2";
const char* const kDamaged = "変更の記録の途中が壊れていたため，その手前までの変更 %1 件を復元しました．";
const char* const kNotMade = "変更 %1 件目（%2）を復元できなかったため，その手前までを復元しました（%3）．";
const char* const kCancelled = "変更の復元を取り消しました．データファイルは変更を加えずに開いています．";
const char* const kLeftMade = "\nただし，最初の変更 %1 件は多すぎて取り消せなかったため，加えたままです．";
const char* const kKeptAs = "\n変更の記録は次の名前で残しました．\n%1";
const char* const kNoDiscard = "変更の記録 %1 を破棄できません（%2）．\n次に起動したときにもう一度たずねます．";
const char* const kBusyCaption = "ファイル使用中";
const char* const kBusy = "このデータファイルは，別に起動している TREVALON で修正中のため開けません．\n\n%1";
const char* const kProblemCaption = "変更の記録";
}  // namespace text

QString Path(const std::string& p) { return QFile::decodeName(QByteArray::fromStdString(p)); }
QString Utf8(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// The journal kept aside (or, when it cannot be, where it stays).
std::string KeptAside(const std::string& path)
{
    try {
        return KeepAside(path);
    } catch (const JournalError&) {
        return path;
    }
}

}  // namespace

TRecovery AskAboutJournal(QWidget* parent, const TJournalInfo& journal)
{
    const int64_t last = journal.doneTime ? journal.doneTime : journal.lastTime;
    const QString when = QDateTime::fromMSecsSinceEpoch(last).toString("yyyy/MM/dd HH:mm:ss");
    const QString count = QString::number(journal.done);
    const QString question =
        journal.foundAt.empty()
            ? T(text::kAsk).arg(Path(journal.recordPath), count, when)
            : T(text::kAskMoved).arg(Path(journal.foundAt), count, when, Path(journal.recordPath));
    // Only a choice of "破棄する" discards; a box closed otherwise restores,
    // so nothing is lost by a slip.
    return Dialogs().Choice(parent, question, T(text::kCaption), {T(text::kRestore), T(text::kDiscard)}) == 1
               ? TRecovery::Discard
               : TRecovery::Restore;
}

TLeftJournal DealWithLeftJournal(QWidget* parent, const std::string& folder, const std::string& realPath,
                                 const TFileIdentity& identity, TLeftJournal left)
{
    switch (left.kind) {
    case TLeftJournal::Kind::None: break;
    case TLeftJournal::Kind::Found:
    case TLeftJournal::Kind::Moved:
        // Found under another name than the one its record's journal is
        // written to (the device numbered anew, a name of an older
        // version), or of a record that moved: that name is never offered
        // again; the changes go on in the record's own journal.
        if (left.kind == TLeftJournal::Kind::Moved || left.info.path != JournalPathFor(folder, identity))
            left.info.path = KeptAside(left.info.path);
        break;
    case TLeftJournal::Kind::Unreadable:
        Dialogs().Warning(parent, T(text::kUnreadable).arg(Utf8(left.reason), Path(KeptAside(left.info.path))),
                          T(text::kCaption));
        break;
    case TLeftJournal::Kind::Rewritten:
        // Made again only on the very bytes they were made on.
        Dialogs().Warning(parent, T(text::kRecordChanged).arg(Path(realPath), Path(KeptAside(left.info.path))),
                          T(text::kCaption));
        break;
    }
    return left;
}

void RestoreJournal(QWidget* parent, const TJournalInfo& journal, TEditSession& session, TJournal& writer)
{
    TRestoreResult r;
    RunWithProgress(parent, T(text::kRestoring),
                    [&](const ProgressFn& progress) { r = RestoreFromJournal(journal, session, writer, progress); });
    QString told;
    if (r.cancelled) {
        told = T(text::kCancelled);
        if (r.leftMade > 0) told += T(text::kLeftMade).arg(r.leftMade);
    } else if (r.failedChange > 0) {
        told = T(text::kNotMade).arg(QString::number(r.failedChange), Utf8(r.failedTitle), Utf8(r.why));
    } else if (journal.damagedAt > 0) {
        told = T(text::kDamaged).arg(journal.done);
    } else {
        return;
    }
    if (!r.keptAs.empty()) told += T(text::kKeptAs).arg(Path(r.keptAs));
    Dialogs().Warning(parent, told, T(text::kCaption));
}

void DiscardJournal(QWidget* parent, const std::string& path)
{
    try {
        DiscardJournal(path);
    } catch (const JournalError& e) {
        Dialogs().Warning(parent, T(text::kNoDiscard).arg(Path(path), Utf8(e.what())), T(text::kCaption));
    }
}

void OfferLeftJournal(QWidget* parent, const std::string& folder, const std::function<void(const QString&)>& restore)
{
    TidyJournalFolder(folder);
    for (const std::string& path : JournalsIn(folder)) {
        TJournalInfo info;
        try {
            info = ReadJournal(path);
        } catch (const JournalError&) {
            continue;  // said when its record is opened
        }
        std::string now;
        const TRecordPlace place = PlaceOfRecord(info, now);
        if (place == TRecordPlace::Gone || place == TRecordPlace::Replaced) {
            // Not offered again without a word: kept aside, and said.
            const QString aside = Path(KeptAside(path));
            Dialogs().Warning(parent,
                              place == TRecordPlace::Gone ? T(text::kRecordGone).arg(Path(info.recordPath), aside)
                                                          : T(text::kRecordChanged).arg(Path(info.recordPath), aside),
                              T(text::kCaption));
            continue;
        }
        if (place == TRecordPlace::Moved) info.foundAt = now;
        if (AskAboutJournal(parent, info) == TRecovery::Restore) {
            restore(Path(info.recordPath));
        } else {
            DiscardJournal(parent, path);
        }
        return;  // the others when their records are opened
    }
}

void SayBusy(QWidget* parent, const QString& path)
{
    Dialogs().Warning(parent, T(text::kBusy).arg(path), T(text::kBusyCaption));
}

void SayJournalProblem(QWidget* parent, const std::string& message)
{
    // Said when the change that met it has been shown, not in its middle.
    QPointer<QWidget> owner(parent);
    const QString said = Utf8(message);
    QMetaObject::invokeMethod(
        parent, [owner, said] { Dialogs().Warning(owner, said, T(text::kProblemCaption)); }, Qt::QueuedConnection);
}

}  // namespace trevalon
