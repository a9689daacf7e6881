#pragma once
// The identical-run removal window: lists the surplus samples of runs of
// identical values in a judging channel and deletes their data rows.

#include "editor/EditSession.h"
#include "examine/IdenticalRuns.h"

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace trevalon {

class DeletionListModel;
class TDataList;
class TLabel;
class TRadioGroup;
class TUpDown;

class TSimuDel : public QWidget, private IEditListener {
    Q_OBJECT
public:
    TSimuDel(TEditSession& session, TDataList& list);
    ~TSimuDel() override;

    TLabel* Label1;  // title
    TLabel* Label3;  // heading over the listing
    QPushButton* Button1;  // "閉じる"
    QGroupBox* GroupBox1;  // "判定条件"
    TLabel* Label4;        // "判定チャンネル"
    QLineEdit* Edit1;
    TUpDown* UpDown1;      // judging channel
    TLabel* Label2;        // judging channel's name
    TRadioGroup* RadioGroup1;  // tolerance fraction
    TRadioGroup* RadioGroup2;  // maximum run
    QPushButton* BtnTest;      // "テスト"
    TLabel* Label5;  // column headings
    TLabel* Label6;
    TLabel* Label8;
    QTableView* StringGrid1;  // the deletion listing
    TLabel* Label10;  // "削除データ数"
    TLabel* Label7;   // deleted count
    TLabel* Label11;  // "残データ数"
    TLabel* Label9;   // remaining count
    QPushButton* Button2;  // "削　除"
    TLabel* Label12;       // "削除しました"

    // Opens the window (the main window's "同一削除").
    void Open();
    // A new record has been loaded: the judging channel is brought into
    // the record, the remaining count shows its data count and the listing
    // is emptied.
    void RecordLoaded();

    // Handlers.
    void UpDown1Click();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void BtnTestClick();
    void Button2Click();
    // A click on a row of the listing (also a move of its current row).
    void StringGrid1Click();
    void Button1Click();
    // The listing becomes one empty row, Delete is disabled and the done
    // notice hidden.
    void ClearList();

    // Entries in the listing (0 when it shows its empty row).
    int ListedCount() const;
    // Puts the entries into the listing; the view asks only for the rows
    // it shows.
    void ShowListing(DeletionList list);

private:
    void BuildControls();
    // Rows deleted or brought back since the test: the listing follows its
    // samples (the counts with it); a failed change or a load empties it.
    void AfterChange(const TChange& change) override;
    // The judging channel's name into Label2.
    void ShowJudgingName();

    TEditSession& session_;
    TDataList& list_;
    DeletionListModel* listing_;
    TSubscription subscription_;
};

}  // namespace trevalon
