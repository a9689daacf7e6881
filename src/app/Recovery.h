#pragma once
// Changes left by a run that ended without saving them: the question the
// user is asked about them, and their restore into the loaded record.

#include "editor/Journal.h"

#include <QString>

class QWidget;

namespace trevalon {

enum class TRecovery {
    Ask,      // ask the user whether to restore or discard them
    Restore,  // the user chose to restore them
    Discard,
};

// Asks: restore the journal's changes, or discard them? Names the record,
// the number of changes and the time of the last.
TRecovery AskAboutJournal(QWidget* parent, const TJournalInfo& journal);

// The record file at realPath (its identity as just read) may have a
// journal left: what to do with it. A journal of other bytes is kept aside
// under a new name and the user told so (None); a journal that cannot be
// read is told and kept aside too.
struct TLeftJournal {
    bool found = false;
    TJournalInfo info;
};
TLeftJournal FindLeftJournal(QWidget* parent, const std::string& folder, const std::string& realPath,
                             const TFileIdentity& identity);

// Replays the journal into the session (its record just loaded) and writes
// the journal anew from the result; tells the user when not all changes
// could be made again.
void RestoreJournal(QWidget* parent, const TJournalInfo& journal, TEditSession& session, TJournal& writer);

// The message that another running copy has the record open.
void SayBusy(QWidget* parent, const QString& path);
// A problem of the journal, said after the running handler ends.
void SayJournalProblem(QWidget* parent, const std::string& message);

}  // namespace trevalon
