#pragma once
// The record check window "データ点検": every channel tested at once for
// spikes, identical runs and gaps with the settings at its top, the work
// off the user-interface thread (results come in by queued signals as the
// channels are done), one row per channel, and the checked spikes and gaps
// of the checked channels repaired as one history entry.

#include "editor/EditSession.h"
#include "examine/RecordCheck.h"

#include <QWidget>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

namespace trevalon {

class TCheckModel;
class TDataList;
class TLabel;
class TRadioGroup;
class TSimuDel;
class TSpikes;

class TCheck : public QWidget, private IEditListener {
    Q_OBJECT
public:
    TCheck(TEditSession& session, TDataList& list, TSimuDel& identical, TSpikes& spikes);
    ~TCheck() override;

    TLabel* Title;
    QPushButton* CloseButton;     // "閉じる"
    QGroupBox* SpikeBox;          // "スパイク"
    TRadioGroup* Sensitivity;
    TRadioGroup* HalfWidth;
    QGroupBox* IdenticalBox;      // "同一データ"
    TRadioGroup* Tolerance;
    TRadioGroup* MaximumRun;
    QGroupBox* GapBox;            // "欠測"
    TRadioGroup* LongestGap;
    QPushButton* CheckButton;     // "点検"
    QProgressBar* Progress;       // while it runs
    QPushButton* CancelButton;    // "キャンセル", while it runs
    TLabel* StatusLabel;
    QTableView* Listing;
    QCheckBox* RepairSpikesBox;   // "スパイクを補間"
    QCheckBox* RepairGapsBox;     // "欠測を補間"
    QPushButton* CheckAllButton;  // "全選択"
    QPushButton* CheckNoneButton; // "全解除"
    QPushButton* RepairButton;    // "まとめて修正"
    TLabel* DoneLabel;            // "修正しました"
    TLabel* LegendLabel;

    // After a repair: the main window's graph drawn again.
    std::function<void()> redraw;
    // Tests: called on a worker thread before it reads a channel.
    std::function<void(int channel, const TRecordCheck& check)> startingChannel;

    // Opens the window (編集 → "データ点検...", the data table's "点検").
    void Open();

    // Handlers.
    void CheckClick();
    void CancelClick();
    // Any setting chosen: the findings go, as in the single windows.
    void SettingClick();
    void RepairClick();
    void ChooseAllClick();
    void ChooseNoneClick();
    // A double-click on a count: the spike or identical-run window on that
    // channel with its listing, or the data table at the first gap.
    void ListingDoubleClick(int row, int column);

    TCheckModel& Model() const { return *model_; }
    bool Running() const { return check_ != nullptr; }
    // A check cancelled whose threads have not ended yet.
    bool Ending() const { return ending_ != nullptr; }
    // The settings the controls show.
    TCheckSettings Settings() const;

    // Inside size as laid out, and the smallest (the listing scrolls).
    static constexpr int kClientWidth = 1048;
    static constexpr int kClientHeight = 560;
    static constexpr int kMinimumWidth = 784;
    static constexpr int kMinimumHeight = 400;

signals:
    // From the check's threads; taken on the window's own.
    void channelChecked(quint64 run, std::shared_ptr<const TChannelCheck> check);
    void checkFinished(quint64 run, std::exception_ptr error);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls();
    void LayOut();
    // Checks channels with the settings of the findings shown.
    void Start(const std::vector<int>& channels);
    // Every check stopped and its threads ended: the record may change.
    void StopAll();
    void TakeChecked(quint64 run, const std::shared_ptr<const TChannelCheck>& check);
    void Finished(quint64 run, std::exception_ptr error);
    // The buttons, the progress and the status as the state is.
    void ShowState();
    void Tick();
    // A change stops the check; the channels it changed are checked again
    // once the handler that made it is done; a load empties the listing.
    void BeforeChange(const TChange& change) override;
    void AfterChange(const TChange& change) override;
    void Resume();
    void Emptied();
    void MoveTableTo(int channel, int k);

    // The settings' choices as indices into the choice lists.
    struct Choices {
        int sensitivity, halfWidth, tolerance, maximumRun, longestGap;
    };
    Choices ChosenNow() const;
    static TCheckSettings SettingsOf(const Choices& c);

    TEditSession& session_;
    TDataList& list_;
    TSimuDel& identical_;
    TSpikes& spikes_;
    TCheckModel* model_;
    QTimer* timer_;
    Choices choices_{};                    // of the findings shown
    std::unique_ptr<TRecordCheck> check_;  // the check running
    quint64 run_ = 0;                      // its number: results of others are dropped
    int runSize_ = 0;                      // channels it checks
    std::unique_ptr<TRecordCheck> ending_; // a check cancelled, its threads still ending
    quint64 endingRun_ = 0;
    bool cancelled_ = false;
    bool resumeQueued_ = false;
    TSubscription subscription_;
};

}  // namespace trevalon
