#pragma once
// The window "変更の概要": per channel, the values changed, the data
// deleted, the largest change (its data, the text before and after) and
// the means of the changed values before and after. It follows every
// change, undo and redo while it shows; a double-click on a channel moves
// the data table to its first change.

#include "editor/EditSession.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace trevalon {

class TChangeMarks;
class TLabel;
class TMeasureSet;

class TChangeSummaryWindow : public QWidget, private IEditListener {
    Q_OBJECT
public:
    TChangeSummaryWindow(TEditSession& session, const TChangeMarks& marks, QWidget* owner);
    ~TChangeSummaryWindow() override;

    TLabel* Label1;        // how to use it
    QTableView* Listing;   // row c − 1: channel c
    TLabel* Label2;        // the totals
    QPushButton* Button1;  // "閉じる"
    // A double-click on a channel with changes: its first changed value.
    std::function<void(int channel, int data)> moveTo;

    // The texts of channel c's row as shown (tests).
    QStringList RowTexts(int c) const;
    // The figures read anew (also done on showing, and after changes while
    // shown); before it first shows, the window fitted to them.
    void Reload();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void HistoryChanged() override;
    void AfterChange(const TChange& change) override;
    void Choose(int row);
    // Each column as wide as its widest text; the window too before it shows.
    void FitColumns();
    // After the changes of a handler, once.
    void ReloadSoon();

    const TMeasureSet& data_;
    const TChangeMarks& marks_;
    QStandardItemModel* model_;
    TSubscription subscription_;
    bool pending_ = false;
};

}  // namespace trevalon
