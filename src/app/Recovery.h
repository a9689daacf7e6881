#pragma once
// Changes left by a run that ended without saving them: the questions the
// user is asked about them, and their restore into the loaded record.

#include "editor/Journal.h"

#include <QString>
#include <functional>

class QWidget;

namespace trevalon {

enum class TRecovery {
    Ask,      // ask the user whether to restore or discard them
    Restore,  // the user chose to restore them
    Discard,
};

// Asks: restore the journal's changes, or discard them? Names the record,
// the number of changes a restore makes and the time of the last of them;
// a record that moved since, where it was.
TRecovery AskAboutJournal(QWidget* parent, const TJournalInfo& journal);

// What was found left for the record file at realPath (its identity as
// just read; LookForLeftJournal): what to do with it. A journal of other bytes, or one that
// cannot be read, is kept aside under a new name and the user told so
// (not found); a journal of a record that moved is kept aside and found
// (its changes can be made at the new place).
TLeftJournal DealWithLeftJournal(QWidget* parent, const std::string& folder, const std::string& realPath,
                                 const TFileIdentity& identity, TLeftJournal left);

// Replays the journal into the session (its record just loaded) and writes
// the journal anew from the result, with the progress box when it takes
// long; tells the user when not all changes could be made again, or the
// restore was cancelled (the record then stays as loaded).
void RestoreJournal(QWidget* parent, const TJournalInfo& journal, TEditSession& session, TJournal& writer);

// Removes a journal whose changes the user gave up; says why when it
// cannot (the question then comes again at the next start).
void DiscardJournal(QWidget* parent, const std::string& path);

// At start: the newest journal no running copy holds in folder is offered
// back; restore(record) loads its record to restore it. A journal whose
// record is no longer where it names, or was rewritten since, is kept
// aside and the user told where the record was.
void OfferLeftJournal(QWidget* parent, const std::string& folder, const std::function<void(const QString&)>& restore);

// The message that another running copy has the record open.
void SayBusy(QWidget* parent, const QString& path);
// A problem of the journal, said after the running handler ends.
void SayJournalProblem(QWidget* parent, const std::string& message);

}  // namespace trevalon
