// The main window: exit, the help page, the About box, the identical-run
// window, and what it shows of the session's notices.
#include "UOpen.h"

#include "app/UHelp.h"
#include "app/UOpenTexts.h"
#include "app/UVersion.h"
#include "data/MeasureSet.h"
#include "editor/Journal.h"
#include "examine/USimuDel.h"
#include "toolkit/Controls.h"
#include "toolkit/DataFiles.h"
#include "toolkit/Guard.h"
#include "toolkit/Platform.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <algorithm>
#include <utility>

namespace trevalon {

namespace {
namespace text = open_text;
}  // namespace

// Here, where the members' types are whole.
TOpen::~TOpen() = default;

bool TOpen::ConfirmExit()
{
    return !w_.Data->Modified() || Dialogs().Question(this, T(text::kConfirmExit), T(text::kConfirmCaption));
}

void TOpen::ExitProgram()
{
    if (!ConfirmExit()) return;
    w_.Journal->Close();  // nothing unsaved is wanted: no journal, no lock left
    closing_ = true;
    close();
    RequestQuit();
}

void TOpen::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    bool leave = false;
    Guard(this, [&] { leave = ConfirmExit(); });
    if (!leave) {
        event->ignore();
        return;
    }
    w_.Journal->Close();
    closing_ = true;
    event->accept();
    RequestQuit();
}

void TOpen::Panel1Click()
{
    if (!w_.Data->Loaded()) Label4->SetText(T(text::kNoFile));
}

QString TOpen::HelpPath() const
{
    // The start-up folder's page, else the one installed with the program.
    const QString page = "help/trevalon_readme.htm";
    const QString startup = StartupDirectory + "/" + page;
    const QString installed = InstalledDataFile(page);
    return QDir::toNativeSeparators(!QFileInfo::exists(startup) && QFileInfo::exists(installed) ? installed : startup);
}

void TOpen::N7Click()
{
    const QString page = HelpPath();
    if (!QFileInfo(page).isFile()) {
        Dialogs().Warning(this, T(text::kHelpMissing).arg(page), T(text::kHelpCaption));
        return;
    }
    bool opened = false;
    {
        const BusyCursor busy;  // a browser may take seconds to come up
        opened = OpenDocument(page);
    }
    if (!opened) help_->ShowPage(page);
}

void TOpen::N8Click()
{
    w_.Version->show();
    w_.Version->raise();
}

void TOpen::BtnEraiseClick()
{
    w_.SimuDel->Open();
}

void TOpen::AfterChange(const TChange& change)
{
    if (change.rows.kind != TRowChange::Kind::None || change.failed) ShowDataCount();
    // The graph shows the samples as drawn: a click on one finds where it
    // is now.
    if (change.cause != TChange::Cause::Loaded && !change.failed) movesSinceDrawn_.Add(change.rows);
    if (change.failed) return;
    // A value corrected is shown in the last window drawn; a change undone
    // or redone, or spikes repaired, where a window is drawn.
    TRedraw wanted = TRedraw::None;
    if (change.cause == TChange::Cause::Undone || change.cause == TChange::Cause::Redone)
        wanted = TRedraw::IfDrawn;
    else if (change.cause == TChange::Cause::Made)
        wanted = RedrawFor(change.kind);
    redraw_ = std::max(redraw_, wanted);
}

void TOpen::ShowChanges()
{
    switch (std::exchange(redraw_, TRedraw::None)) {
    case TRedraw::Always: Redisplay(); break;
    case TRedraw::IfDrawn: Refresh(); break;
    case TRedraw::None: break;
    }
}

void TOpen::Marked(TMark mark)
{
    // The exit button goes off with every correction and on with a save, a
    // load, or when the history comes back to what the file holds.
    if (mark == TMark::Correction) Button2->setEnabled(false);
    if (mark == TMark::Saved || mark == TMark::BackToClean || mark == TMark::Loaded) Button2->setEnabled(true);
}

void TOpen::PickChanged(TPickEvent event)
{
    if (event == TPickEvent::Picked) Button7->setEnabled(true);
    if (event == TPickEvent::Missed || event == TPickEvent::Disarmed || event == TPickEvent::Removed ||
        event == TPickEvent::Loaded)
        Button7->setEnabled(false);
}
}  // namespace trevalon
