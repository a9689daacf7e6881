#pragma once
// Going through the changes from the windows: the change marks of the
// session's record, "次の変更" (F4) and "前の変更" (Shift+F4), which move the
// data table to the next or previous changed value after its current cell
// (row by row, across channels; past either end it wraps with a beep), the
// status text "変更 k / n" of the table's current cell, and "変更の概要...",
// the summary window. Items for a window's menu "編集".

#include "editor/ChangeMarks.h"
#include "editor/EditSession.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace trevalon {

class TChangeSummaryWindow;
class TDataList;

class TChangeBrowser : public QObject, private IEditListener {
public:
    // status shows the status text; table is moved.
    TChangeBrowser(TEditSession& session, TDataList& table, std::function<void(const QString&)> status);
    ~TChangeBrowser() override;

    const TChangeMarks& Marks() const { return marks_; }
    TChangeMarks& Marks() { return marks_; }
    TChangeSummaryWindow& SummaryWindow() const { return *summary_; }

    // The three items at the end of a window's menu, their handlers in its
    // guard acting on the browser then (a window made before the table's
    // gets it when an item is chosen); before runs first.
    struct Items {
        QAction* next;
        QAction* previous;
        QAction* summary;
    };
    static Items AddItems(QMenu* menu, QWidget* window, std::function<TChangeBrowser&()> browser,
                          std::function<void()> before = {});

    void Next() { Go(true); }
    void Previous() { Go(false); }
    void ShowSummary();
    // The status text for the table's current cell now.
    QString StatusText() const;
    // Shows it (after a move of the current cell, a change, a load).
    void ShowStatus();

private:
    void Go(bool forward);
    void HistoryChanged() override;
    void AfterChange(const TChange& change) override;
    // After the changes of a handler, once.
    void ShowStatusSoon();

    TChangeMarks marks_;
    TDataList& table_;
    std::function<void(const QString&)> status_;
    TChangeSummaryWindow* summary_;
    TSubscription subscription_;
    bool pending_ = false;
};

}  // namespace trevalon
