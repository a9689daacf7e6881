/*
 * Steps the data table through the changed values and keeps a status text in line with its current
 * cell. Menu actions reach a browser through a callback, ask the change marks for the next or
 * previous place, move the table and show the status. Events from the session take another path:
 * they queue one status update for the event loop, with pending_ telling whether one is waiting.
 */
#include "editor/ChangeBrowser.h"

#include "editor/ChangeSummaryWindow.h"
#include "editor/UDatalist.h"
#include "toolkit/Guard.h"
#include "toolkit/Placement.h"
#include "toolkit/Platform.h"
#include "toolkit/Text.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTimer>

namespace trevalon {

namespace {
namespace text {
const char* const kNext = "次の変更";
const char* const kPrevious = "前の変更";
const char* const kSummary = "変更の概要...";
}  // namespace text

}  // namespace

TChangeBrowser::TChangeBrowser(TEditSession& session, TDataList& table, std::function<void(const QString&)> status)
    : QObject(&table), marks_(session), table_(table), status_(std::move(status))
{
    summary_ = new TChangeSummaryWindow(session, marks_, &table);
    // The window gives channel then data, while MoveToCell takes data then channel, so the two are
    // swapped here.
    summary_->moveTo = [this](int channel, int data) { table_.MoveToCell(data, channel); };
    // Comes last, when marks_ and summary_ are set. subscription_ is declared after marks_ and
    // status_, so it is destroyed before them.
    subscription_ = session.Subscribe(this);
}

TChangeBrowser::~TChangeBrowser() = default;

TChangeBrowser::Items TChangeBrowser::AddItems(QMenu* menu, QWidget* window, std::function<TChangeBrowser&()> browser,
                                               std::function<void()> before)
{
    menu->addSeparator();
    Items items{menu->addAction(T(text::kNext)), menu->addAction(T(text::kPrevious)), menu->addAction(T(text::kSummary))};
    items.next->setShortcut(QKeySequence(Qt::Key_F4));
    items.previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F4));
    const auto bind = [&](QAction* action, void (TChangeBrowser::*handler)()) {
        // The captures are copies because the action outlives this call. With window as the
        // context, the connection ends when the window is destroyed.
        connect(action, &QAction::triggered, window, [window, browser, before, handler] {
            Guard(window, [&] {
                // before may be empty (the default), and calling an empty std::function throws.
                if (before) before();
                (browser().*handler)();
            });
        });
    };
    bind(items.next, &TChangeBrowser::Next);
    bind(items.previous, &TChangeBrowser::Previous);
    bind(items.summary, &TChangeBrowser::ShowSummary);
    return items;
}

void TChangeBrowser::Go(bool forward)
{
    const TCellPlace from{table_.CurrentChannel(), table_.CurrentData()};
    bool wrapped = false;
    const std::optional<TCellPlace> to = forward ? marks_.Next(from, &wrapped) : marks_.Previous(from, &wrapped);
    // Beeps both when there is no change to go to and when the step wrapped round; a wrapped step
    // still moves the table.
    if (!to || wrapped) Beep();
    if (to) table_.MoveToCell(to->data, to->channel);
    ShowStatus();
}

void TChangeBrowser::ShowSummary()
{
    if (!summary_->isVisible()) summary_->Reload();  // its width before it is placed
    ShowClear(summary_, &table_);
}

QString TChangeBrowser::StatusText() const
{
    const TCellPlace at{table_.CurrentChannel(), table_.CurrentData()};
    const int64_t n = marks_.Count();
    // Ordinal 0 stands for a current cell that holds no change; the total is given either way.
    return QString::fromStdString(PositionWords(marks_.Changed(at.channel, at.data) ? marks_.Ordinal(at) : 0, n));
}

void TChangeBrowser::ShowStatus()
{
    // Also cancels a queued update: its timer then finds pending_ false and does nothing.
    pending_ = false;
    if (status_) status_(StatusText());
}

void TChangeBrowser::ShowStatusSoon()
{
    // Many changes in one handler (a restore, a recipe) count once.
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (pending_) Guard(&table_, [this] { ShowStatus(); });
    });
}

void TChangeBrowser::HistoryChanged() { ShowStatusSoon(); }

void TChangeBrowser::AfterChange(const TChange& change)
{
    if (change.cause == TChange::Cause::Loaded || change.failed) ShowStatusSoon();
}

}  // namespace trevalon
