/*
 * Stands in for the real dialogs in tests: a test queues its answers beforehand, and a call that
 * needs one takes it from the front of the matching queue, or a default once that queue is empty.
 * Nothing waits for a user, so the code under test runs straight through.
 */
#pragma once
// Scripted answers for the toolkit's dialogs; every call is recorded.

#include "toolkit/Dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace trevalon::test {

class FakeDialogs : public IDialogs {
public:
    // Registered for as long as it lives. ProgramTest declares it before the program, so it is in
    // place while the program is built and destroyed.
    FakeDialogs() { SetDialogs(this); }
    ~FakeDialogs() override { SetDialogs(nullptr); }

    // What was shown, as "kind|caption|text", in order.
    QStringList shown;
    std::deque<bool> questionAnswers;  // empty: OK
    // OpenFile and SaveFile both draw on this queue, so paths must be queued in the order of the
    // calls.
    std::deque<QString> files;         // empty: cancel
    std::deque<int> choices;           // empty: the first

    bool Question(QWidget*, const QString& text, const QString& caption) override
    {
        shown << "question|" + caption + "|" + text;
        if (questionAnswers.empty()) return true;
        const bool answer = questionAnswers.front();
        questionAnswers.pop_front();
        return answer;
    }
    void Warning(QWidget*, const QString& text, const QString& caption) override
    {
        shown << "warning|" + caption + "|" + text;
    }
    void Message(QWidget*, const QString& text, const QString& caption) override
    {
        shown << "message|" + caption + "|" + text;
    }
    int Choice(QWidget*, const QString& text, const QString& caption, const QStringList& options) override
    {
        shown << "choice|" + caption + "|" + text + "|" + options.join("/");
        if (choices.empty()) return 0;
        const int answer = choices.front();
        choices.pop_front();
        return answer;
    }
    void Error(QWidget*, const QString& text) override { shown << "error||" + text; }
    QString OpenFile(QWidget*, const QString& filter) override
    {
        shown << "open||" + filter;
        return Next();
    }
    QString SaveFile(QWidget*, const QString& filter, const QString& proposed) override
    {
        // The proposed name takes the caption's place: proposing r.csv gives an entry that starts
        // with "save|r.csv|".
        shown << "save|" + proposed + "|" + filter;
        return Next();
    }

private:
    QString Next()
    {
        if (files.empty()) return {};
        const QString f = files.front();
        files.pop_front();
        return f;
    }
};

}  // namespace trevalon::test
