#pragma once
// The spike window: lists the samples of a judging channel that stand out
// from their neighbourhood, each with a check box, and interpolates the
// checked ones, every run in one change.

#include "editor/EditSession.h"
#include "examine/Spikes.h"

#include <QWidget>
#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTableView;

namespace trevalon {

class SpikeListModel;
class TDataList;
class TLabel;
class TRadioGroup;
class TUpDown;

class TSpikes : public QWidget, private IEditListener {
    Q_OBJECT
public:
    TSpikes(TEditSession& session, TDataList& list);
    ~TSpikes() override;

    TLabel* Title;
    TLabel* ListingHeading;
    QPushButton* CloseButton;   // "閉じる"
    QGroupBox* Conditions;      // "判定条件"
    QLineEdit* ChannelBox;
    TUpDown* ChannelUpDown;     // judging channel
    TLabel* ChannelName;
    TRadioGroup* Sensitivity;   // "4" … "10" standard deviations
    TRadioGroup* HalfWidth;     // "3" … "25" samples
    QPushButton* TestButton;    // "テスト"
    QTableView* Listing;        // a check box on each row (Space toggles the current one)
    TLabel* CountLabel;         // the listed count, and a note where it is too many
    TLabel* NotNumbersLabel;    // cells that took no part
    QPushButton* RepairButton;  // "補　間"
    TLabel* DoneLabel;          // "補間しました"

    // After a repair: the main window's graph drawn again.
    std::function<void()> redraw;

    void Open();
    // A new record: the judging channel is brought into it, the listing emptied.
    void RecordLoaded();

    void TestClick();
    // What a test of channel found (with settings, for the repair's words):
    // the listing, its counts, the repair.
    void ShowFindings(SpikeFindings found, int channel, TSpikeSettings settings = {});
    // Interpolates the checked samples, after a question that counts those
    // that can be and those that cannot.
    void RepairClick();
    // A click on a row of the listing (also a move of its current row):
    // the data table moves to the sample, in the judged channel's column.
    void ListingClick();
    void ClearList();
    int ListedCount() const;
    int CheckedCount() const;
    // The check box of listing row `row` (from 0).
    bool Checked(int row) const;
    void SetChecked(int row, bool checked);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // The repair button is on while any row is checked.
    void ChecksChanged();
    void ShowChannelName();
    // Any change of the record leaves the listing behind: it is emptied.
    void AfterChange(const TChange& change) override;

    TEditSession& session_;
    TDataList& list_;
    SpikeListModel* model_;
    bool repairing_ = false;
    TSpikeSettings listedWith_;  // the settings the listing was found with
};

}  // namespace trevalon
