#pragma once
// The data table window: every value of the record, paging of the graph,
// the corrections and saving.

#include "data/CorrectionRecord.h"
#include "editor/EditSession.h"
#include "editor/EditorState.h"

#include <QWidget>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QMenu;
class QMenuBar;
class QAction;
class QPushButton;
class QTableView;

namespace trevalon {

class CorrectionRefused;
class TChangeBrowser;
class DataTableModel;
class THistoryActions;
class THistoryWindow;
class TLabel;

class TDataList : public QWidget, private IEditListener {
    Q_OBJECT
public:
    explicit TDataList(TEditSession& session);
    ~TDataList() override;

    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label6;
    QLineEdit* Edit3;
    QTableView* StringGrid1;
    TLabel* Label5;
    QCheckBox* CheckBox1;
    QPushButton* Button4;
    QPushButton* Button8;
    QPushButton* SpikesButton;  // "スパイク": the spike window
    QPushButton* CheckButton;   // "点検": the record check window
    QPushButton* Button6;
    QPushButton* Button1;
    QPushButton* Button7;
    QPushButton* Button5;
    QLineEdit* Edit1;
    TLabel* Label4;
    QLineEdit* Edit2;
    QPushButton* Button3;
    QPushButton* Button2;
    QCheckBox* CheckBox2;
    TLabel* Label7;
    QLineEdit* Edit4;
    TLabel* Label8;
    QPushButton* Button10;
    QPushButton* Button9;
    QCheckBox* CheckBox3;
    QMenu* PopupMenu1;
    QAction* N1;
    // "変更 k / n": the current cell among the changed values.
    TLabel* ChangeLabel;
    // The menu "編集": undo, redo, the history window.
    QMenuBar* MenuBar;
    QMenu* EditMenu;
    QAction* CheckItem;  // "データ点検..." under "編集"

    TEditorState State;
    DataTableModel* Model() const { return model_; }
    TEditSession& Session() const { return session_; }
    THistoryActions& HistoryActions() const { return *historyActions_; }
    THistoryWindow& HistoryWindow() const { return *historyWindow_; }
    // The change marks, going from change to change, their summary.
    TChangeBrowser& Changes() const { return *changes_; }

    // Handlers.
    void Button1Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void SpikesClick();
    void CheckClick();
    void Button4Click();
    void Edit3Change();
    void Label5Click();
    void Button2Click();
    // Ctrl+S: "保存" when it can be clicked.
    void SaveKey();
    // A save writes the correction record beside the file unless the main
    // window's "修正記録を保存する" is off (kept between runs).
    bool withRecord = true;
    // The file last saved while the record is what it holds (saved and
    // unchanged since); null otherwise. Its SHA-256 is empty when the save
    // wrote no correction record.
    const TFileFacts* SavedFile() const;
    // A click on a data cell (also a move of the current row by program).
    void StringGrid1Click();
    // Corrections: row deletion, interpolation, constant addition, undo.
    void Button3Click();
    void N1Click();
    void CheckBox1Click();
    void CheckBox2Click();
    // True when a value was interpolated.
    bool Button5Click();
    void Button9Click();
    void StringGrid1DblClick();
    void Button10Click();
    // The history: "元に戻す", "やり直し", "変更履歴...".
    void UndoClick();
    void RedoClick();
    void HistoryClick();

signals:
    // What the window asks of the main window: "表示" (the last window drawn
    // again), "前表示", "次表示", "同一削除", "スパイク", "点検".
    void redisplayAsked();
    void previousAsked();
    void nextAsked();
    void identicalAsked();
    void spikesAsked();
    void checkAsked();
    // A handler ended that changed the record (a correction, an undo or
    // redo, a move in the history): the graph shows what the session said
    // changed, once however many changes it made.
    void changesMade();
    // "行間補間" interpolated the pick (the clicked-point window's button
    // goes off).
    void pointInterpolated();

public:
    // The common step of every correction: modified flag, status text, exit
    // button of the main window disabled.
    void MarkModified();
    // Makes data k the grid's current row (the column stays); counts as a
    // click when the row changes.
    void MoveToData(int k);
    // Makes (data k, channel) the grid's current cell, shown as a jump;
    // counts as a click when the cell changes.
    void MoveToCell(int k, int channel);
    // The grid's current cell as (channel, data), 0 when none.
    int CurrentChannel() const;
    int CurrentData() const;

    // The inside as laid out, and the narrowest that shows every control.
    static constexpr int kClientWidth = 887;
    static constexpr int kClientHeight = 642;
    static constexpr int kMinimumClientWidth = 756;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildControls(QWidget* client);
    QWidget* client_ = nullptr;
    // Every control's place at the laid-out size.
    std::vector<std::pair<QWidget*, QRect>> laidOut_;
    void BuildMenu();
    // Around a change the model heard of: the current cell follows it.
    void BeforeChange();
    void AfterChange(const TChange& change);
    // The session's notices.
    void Marked(TMark mark) override;
    void PickChanged(TPickEvent event) override;
    void HistoryChanged() override;
    // A right-click on a data cell: it becomes the current cell, no click.
    void PopupAt(const QPoint& at);
    // Stores a typed value; false (after a warning) when it cannot be stored.
    bool CellTyped(int channel, int data, const QString& text);
    // Makes (data k, channel) the current cell without counting a click.
    // jump: shown whole with its neighbours (else scrolled in as little as can be).
    void PlaceCurrent(int k, int channel, bool jump = true);
    // False, after a warning, when no point of a channel of this record
    // has been picked.
    bool ChannelPicked();
    // Warns about a correction that was not made (k: the point, or 0 for
    // a range); true when the range itself was at fault.
    bool Refused(const CorrectionRefused& refusal, int k);
    // A picking check box turned on (a new range, its button enabled, the
    // first prompt) or off (no prompt).
    void SwitchPicking(bool& picking, bool on, QPushButton* button, const char* prompt);

    TEditSession& session_;
    TMeasureSet& data_;
    DataTableModel* model_;
    THistoryActions* historyActions_;
    THistoryWindow* historyWindow_;
    TChangeBrowser* changes_;
    bool moving_ = false;  // the program moves the current cell
    // The current cell when a change began, to place it after.
    int changeData_ = 0;
    int changeChannel_ = 0;
    int headerColumn_ = 1;  // the current column when a row number was pressed
    TFileFacts saved_;      // the last save since the load (path empty: none)
};

}  // namespace trevalon
