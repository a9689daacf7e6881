#pragma once
// The window "変更履歴": the changes of the record in order, the current
// point marked; choosing an entry brings the record to just after it (the
// first row, to the record as loaded). The column "理由" holds the user's
// reason for each change, edited in place (double-click, F2); a click on
// it chooses nothing.

#include "editor/EditSession.h"

#include <QWidget>
#include <functional>

class QPushButton;
class QTableView;

namespace trevalon {

class HistoryModel;
class TLabel;

class THistoryWindow : public QWidget, private IEditListener {
    Q_OBJECT
public:
    THistoryWindow(TEditSession& session, QWidget* owner);
    ~THistoryWindow() override;

    TLabel* Label1;         // how to use it
    QTableView* Listing;    // row 0: the start; row i: entry i
    TLabel* Label2;         // entries dropped by the bound
    QPushButton* Button1;   // "閉じる"
    // After the record was brought to another point: the graph drawn again.
    std::function<void()> refresh;

    // Brings the record to just after row's entry (row 0: before all).
    void Choose(int row);
    // The texts of a row as shown, for tests: mark, kind, channel, data, count.
    QStringList RowTexts(int row) const;
    // Its reason as shown.
    QString ReasonText(int row) const;
    static constexpr int kReasonColumn = 6;

private:
    void HistoryChanged() override;

    TEditSession& session_;
    HistoryModel* model_;
    TSubscription subscription_;
};

}  // namespace trevalon
