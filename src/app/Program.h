#pragma once
// The run: the data set, its edit session and the five windows, created in their fixed order;
// only the main window is shown. Also what the command line asks for.

#include "app/Windows.h"
#include "data/MeasureSet.h"
#include "editor/EditSession.h"
#include "editor/Journal.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace trevalon {

class TFileDrop;

class TProgram {
public:
    // Needs a QApplication; sets its title, icon and the fonts, and lets the
    // main window and the data table window take a dropped record.
    TProgram();
    ~TProgram();
    TProgram(const TProgram&) = delete;
    TProgram& operator=(const TProgram&) = delete;

    // Shows the main window; then loads file, when one is given, as the open
    // dialog's choice would be loaded (a refused file warns and leaves the
    // program empty). Without one, changes a run left unsaved are offered
    // back.
    void Start(const QString& file);
    // The newest journal that no running copy holds: restore or discard.
    void OfferLeftChanges();
    // A dropped record: the unsaved-changes question, then the load.
    void OpenDropped(const QString& file);

    TMeasureSet Data;
    // The journal of unsaved changes, in the user's state folder.
    TJournal Journal;
    TEditSession Session{Data};
    TWindows Windows;

private:
    std::unique_ptr<TFileDrop> drop_;
};

// The application's title.
inline constexpr char kApplicationTitle[] = "Trevalon V5.0";

// What the command line asks for: `trevalon [FILE]`, --help, --version.
struct TCommandLine {
    bool run = true;    // false: answered here, the program ends
    int exitCode = 0;   // when not run: 0 for --help and --version, 1 for a mistake
    QString output;     // when not run: for standard output (0) or standard error (1)
    QString file;       // when run: the record to load at start, absolute, or empty
};

// Parses the arguments (the program's path first) with Qt's parser. Needs a
// QCoreApplication.
TCommandLine ParseCommandLine(const QStringList& arguments);

}  // namespace trevalon
