#pragma once
// The data table window: every value of the record, paging of the graph,
// the corrections and saving.

#include "app/Windows.h"
#include "editor/EditorState.h"

#include <QWidget>
#include <vector>

class QCheckBox;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QTableView;

namespace trevalon {

class CorrectionRefused;
class DataTableModel;
class TLabel;

class TDataList : public QWidget {
    Q_OBJECT
public:
    explicit TDataList(TWindows& windows);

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

    TEditorState State;
    DataTableModel* Model() const { return model_; }

    // Handlers.
    void Button1Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button4Click();
    void Edit3Change();
    void Label5Click();
    void Button2Click();
    // A click on a data cell (also a move of the current row by program).
    void StringGrid1Click();
    // Corrections: row deletion, interpolation, constant addition, undo.
    void Button3Click();
    void N1Click();
    void CheckBox1Click();
    void CheckBox2Click();
    void Button5Click();
    void Button9Click();
    void StringGrid1DblClick();
    void Button10Click();
    // A new record has been taken into the data set (the model is reset).
    void RecordLoaded();
    // Removes the listed data (identical-run deletion) with the table view
    // following: the current cell stays on its sample, or on the one that
    // moved into its place, without a click; the undo record is dropped.
    // Returns the new data count.
    int RemoveListed(const std::vector<int>& numbers);
    // Drops the undo record and disables undo: its values no longer belong
    // to the rows they came from.
    void ClearUndo();

    // The common step of every correction: modified flag, status text, exit
    // button of the main window disabled.
    void MarkModified();
    // Makes data k the grid's current row (the column stays); counts as a
    // click when the row changes.
    void MoveToData(int k);
    // The grid's current cell as (channel, data), 0 when none.
    int CurrentChannel() const;
    int CurrentData() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Stores a typed value; false (after a warning) when it cannot be stored.
    bool CellTyped(int channel, int data, const QString& text);
    // Makes (data k, channel) the current cell without counting a click.
    void PlaceCurrent(int k, int channel);
    // The common end of both deletions: the table view follows, the
    // counts, the modified mark, the undo record dropped.
    void RemoveData(int first, int last);
    // False, after a warning, when no point of a channel of this record
    // has been picked.
    bool ChannelPicked();
    // Warns about a correction that was not made (k: the point, or 0 for
    // a range); true when the range itself was at fault.
    bool Refused(const CorrectionRefused& refusal, int k);
    // A picking check box turned on (a new range, its button enabled, the
    // first prompt) or off (no prompt).
    void SwitchPicking(bool& picking, bool on, QPushButton* button, const char* prompt);
    // After a correction: modified mark and the graph drawn again.
    void Corrected();

    TWindows& w_;
    DataTableModel* model_;
    bool moving_ = false;  // the program moves the current cell
};

}  // namespace trevalon
