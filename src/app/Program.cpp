/*
 * Builds the program's objects, wires them together and takes them down again, and turns the
 * command line into a plain answer. The constructor first puts the data, session and journal into
 * Windows, then creates the windows, which are joined by constructor references and by the signals
 * and callbacks set here. Start comes next: it places and shows the main window, then loads a file
 * or offers changes left behind. Loads begun by Start or by a drop run inside Guard.
 * ParseCommandLine touches none of these objects and prints nothing; it only returns the text and
 * the exit code.
 */
#include "Program.h"

#include "app/Artwork.h"
#include "app/Kept.h"
#include "app/Recovery.h"
#include "app/UOpen.h"
#include "app/UVersion.h"
#include "app/RecipeActions.h"
#include "editor/UDatalist.h"
#include "examine/UCheck.h"
#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "examine/UValue.h"
#include "toolkit/FileDrop.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Text.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

#ifndef TREVALON_VERSION
// Used when the build defines no version; --version then answers "trevalon 0".
#define TREVALON_VERSION "0"
#endif

namespace trevalon {

namespace {
namespace text {
const char* const kDescription = "計測データ修正　TREVALON: 多チャンネル計測データの確認と修正";
const char* const kFileArgument = "ファイル";
const char* const kFileHelp = "起動時に読み込む計測データファイル (*.csv)";
const char* const kFileSyntax = "[ファイル]";
const char* const kHelp = "このヘルプを表示する。";
const char* const kVersion = "バージョン情報を表示する。";
const char* const kTooMany = "読み込めるファイルは一つだけです。";
}  // namespace text


}  // namespace

TProgram::TProgram()
{
    QApplication::setApplicationName(kApplicationTitle);
    QApplication::setApplicationVersion(TREVALON_VERSION);
    // The installed icon theme's, else the one drawn for the About box.
    QApplication::setWindowIcon(QIcon::fromTheme("trevalon", QIcon(QPixmap::fromImage(ProgramIconPicture()))));
    InstallFontSubstitutes();
    Windows.Data = &Data;
    Windows.Session = &Session;
    Windows.Journal = &Journal;
    Session.SetLog(&Journal);
    // Windows.Open and Windows.Version are used later but not assigned here, so the constructors
    // that are handed Windows have to fill them in.
    TOpen* open = new TOpen(Windows);
    Windows.DataList = new TDataList(Session);
    Windows.Value = new TValue(Session, *Windows.DataList);
    new TVersion(Windows);
    Windows.SimuDel = new TSimuDel(Session, *Windows.DataList);
    Windows.Spikes = new TSpikes(Session, *Windows.DataList);
    // The main window's graph shows what a handler of another window changed.
    Windows.Spikes->redraw = [open] { open->ShowChanges(); };
    Windows.Check = new TCheck(Session, *Windows.DataList, *Windows.SimuDel, *Windows.Spikes);
    Windows.Check->redraw = [open] { open->ShowChanges(); };
    // The data table window pages and redraws the main window's graph and
    // opens the identical-run and spike windows.
    TDataList* list = Windows.DataList;
    TSpikes* spikes = Windows.Spikes;
    // The receiver is also the connection's context object: Qt drops the connection when that
    // window is destroyed, so the captured pointer is not called after its window has gone.
    QObject::connect(list, &TDataList::redisplayAsked, open, [open] { open->Redisplay(); });
    QObject::connect(list, &TDataList::previousAsked, open, [open] { open->Button5Click(); });
    QObject::connect(list, &TDataList::nextAsked, open, [open] { open->Button3Click(); });
    QObject::connect(list, &TDataList::identicalAsked, open, [open] { open->BtnEraiseClick(); });
    QObject::connect(list, &TDataList::spikesAsked, spikes, [spikes] { spikes->Open(); });
    TCheck* check = Windows.Check;
    QObject::connect(list, &TDataList::checkAsked, check, [check] { check->Open(); });
    QObject::connect(list, &TDataList::changesMade, open, [open] { open->ShowChanges(); });
    // 編集 → 修正手順 in both windows; the record's folder is the recent list's first.
    const auto loadedFrom = [open] {
        const std::vector<std::string>& paths = open->Recent().Paths();
        return paths.empty() ? QString() : QString::fromStdString(paths.front());
    };
    new TRecipeActions(Session, open->N4, open, loadedFrom, [open] { open->ShowChanges(); });
    new TRecipeActions(Session, list->EditMenu, list, loadedFrom, [open] { open->ShowChanges(); });
    Journal.problem = [open](const std::string& message) { SayJournalProblem(open, message); };
    drop_ = std::make_unique<TFileDrop>([this](const QString& file) { OpenDropped(file); });
    drop_->Watch(Windows.Open);
    drop_->Watch(Windows.DataList);
}

TProgram::~TProgram()
{
    // Must come before the deletes, since it reads positions and sizes from the living windows.
    // The windows then go in the reverse of their creation order: Check holds references to
    // SimuDel, Spikes and DataList, so it goes first, and DataList outlasts the windows built on
    // it. The session, journal and data are members and outlive them all.
    KeepPlaces(Windows);
    delete Windows.Check;
    delete Windows.Spikes;
    delete Windows.SimuDel;
    delete Windows.Version;
    delete Windows.Value;
    delete Windows.DataList;
    delete Windows.Open;
}

void TProgram::Start(const QString& file)
{
    TOpen* open = Windows.Open;
    // Before show, so that the window first appears at its kept place.
    RestorePlaces(Windows);
    open->show();
    if (!file.isEmpty()) {
        Guard(open, [&] { open->LoadFile(file); });
    } else {
        Guard(open, [&] { OfferLeftChanges(); });
    }
}

void TProgram::OfferLeftChanges()
{
    OfferLeftJournal(Windows.Open, Journal.Folder(),
                     [this](const QString& record) { Windows.Open->LoadFile(record, TRecovery::Restore); });
}

void TProgram::OpenDropped(const QString& file)
{
    TOpen* open = Windows.Open;
    Guard(open, [&] {
        // The question is inside Guard too; when it is answered with false, the open record stays
        // as it is.
        if (open->ConfirmLoad()) open->LoadFile(file);
    });
}

TCommandLine ParseCommandLine(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(T(text::kDescription));
    const QCommandLineOption help({"h", "help"}, T(text::kHelp));
    const QCommandLineOption version({"v", "version"}, T(text::kVersion));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(T(text::kFileArgument), T(text::kFileHelp), T(text::kFileSyntax));

    TCommandLine command;
    auto answer = [&](int exitCode, const QString& output) {
        command.run = false;
        command.exitCode = exitCode;
        command.output = output;
        return command;
    };
    // parse, unlike QCommandLineParser::process, returns on a mistake instead of ending the
    // program. The order of the checks decides mixed input: "--help a b" gives the help with code
    // 0, as the files are counted only afterwards.
    if (!parser.parse(arguments)) return answer(1, parser.errorText() + "\n\n" + parser.helpText());
    if (parser.isSet(help)) return answer(0, parser.helpText());
    if (parser.isSet(version)) return answer(0, QString("trevalon %1\n").arg(TREVALON_VERSION));
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return answer(1, T(text::kTooMany) + "\n\n" + parser.helpText());
    // Resolved against the current folder: "a.csv" given in /data becomes "/data/a.csv".
    if (!files.isEmpty()) command.file = QFileInfo(files.front()).absoluteFilePath();
    return command;
}

}  // namespace trevalon
