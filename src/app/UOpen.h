#pragma once
// The main window: loading, exit, help, the About box, channel and step
// selection, paging and the graph.

#include "app/RecentFiles.h"
#include "app/Recovery.h"
#include "app/StepWindow.h"
#include "app/Windows.h"
#include "data/Record.h"
#include "editor/EditSession.h"
#include "graph/GraphModel.h"
#include "graph/GraphView.h"

#include <QImage>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace trevalon {

class THelp;
class THistoryActions;
class TLabel;
class TMyGraph;
class TPanel;
class TRadioGroup;
class TUpDown;
class TPicture;

class TOpen : public QMainWindow, private IEditListener {
    Q_OBJECT
public:
    explicit TOpen(TWindows& windows);
    ~TOpen() override;

    // Controls, named as in the layout.
    QPushButton* Button1;
    TLabel* Label6;
    TLabel* Label7;
    TLabel* Label4;
    QPushButton* Button7;
    TPanel* Panel1;
    TMyGraph* MyGraph1;
    TPicture* Image2;
    TPicture* Image1;
    // "1" … "10" under the legend boxes.
    TLabel* Label8;
    TLabel* Label9;
    TLabel* Label10;
    TLabel* Label11;
    TLabel* Label12;
    TLabel* Label13;
    TLabel* Label14;
    TLabel* Label15;
    TLabel* Label16;
    TLabel* Label17;
    QPushButton* BtnEraise;
    QPushButton* Button2;
    TLabel* Label19;
    // What the reader did to the record's lines (fields dropped or filled,
    // CRs removed, bytes after a byte 26), in one line; empty when nothing.
    TLabel* ReadNote;
    static constexpr int kReadNoteWidth = 584;
    // On Panel1.
    TRadioGroup* RadioGroup1;
    TRadioGroup* RadioGroup2;
    TLabel* Label5;
    QLineEdit* Edit5;
    TUpDown* UpDown2;
    TLabel* Label1;
    QLineEdit* Edit1;
    TUpDown* UpDown1;
    TLabel* Label3;
    QLineEdit* Edit2;
    TLabel* Label2;
    QLineEdit* Edit3;
    QLineEdit* Edit4;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button3;
    TLabel* Label18;
    // The main menu.
    QMenu* N1;
    QAction* N3;
    QAction* N2;
    QMenu* N4;
    QMenu* N5;
    QAction* N1001;
    QAction* N2501;
    QAction* N5001;
    QAction* N10001;
    QAction* N25001;
    // "最近使ったファイル" under "ファイル", and its item that clears it.
    QMenu* RecentMenu;
    QAction* ClearRecentItem;
    // Ctrl+S: the data table window's "保存" from the main window too.
    QAction* SaveShortcut;
    // "修正記録を保存する" (checkable, kept) and "修正報告書 (PDF)..." under "ファイル".
    QAction* RecordItem;
    QAction* ReportItem;
    QMenu* N6;
    QAction* N7;
    QAction* N8;
    // "元に戻す", "やり直し", "変更履歴..." under "編集".
    THistoryActions* HistoryItems;
    // "表示": the scale mode and the whole view.
    QAction* SpikesItem;  // "スパイク検出..." under "編集"
    QAction* CheckItem;   // "データ点検..." under "編集"
    QMenu* ViewMenu;
    QAction* ZeroCentredItem;
    QAction* DataRangeItem;
    QAction* WholeViewItem;
    // "元のデータを重ねる": the original under the changed stretches (kept).
    QAction* OriginalItem;

    // State.
    QString StartupDirectory;
    int Step = 1000;
    TStepWindow StepWindow;

    // Handlers.
    void LoadRecord();
    // The load after the open dialog: reads the file and, when the record is
    // taken, fills every window; a refused file warns and changes nothing.
    // Changes a run left unsaved for this record are asked about, or dealt
    // with as recovery says.
    bool LoadFile(const QString& path, TRecovery recovery = TRecovery::Ask);
    // True when nothing is unsaved, or the user agrees to drop it.
    bool ConfirmLoad();
    void ExitProgram();
    void Panel1Click();
    void N7Click();
    void N8Click();
    void Button3Click();
    // A record of the recent list: loaded when it is there, else taken
    // off the list after saying so.
    void OpenRecent(const QString& path);
    void ClearRecent();
    // "修正記録を保存する": saves write the correction record or not, from now
    // on and in later runs.
    void RecordItemClick();
    // "修正報告書 (PDF)...": the report of the record as it is now, written
    // where the save dialog says.
    void ReportClick();
    const TRecentFiles& Recent() const { return recent_; }
    // The help page in the program's own window (where no browser starts).
    THelp* HelpWindow() const { return help_; }
    // Shows the data table window; the first time beside this one.
    void ShowDataList();
    // The controls' right edge in the client area: kept in sight.
    static constexpr int kControlsRight = 254;
    // False when the user cancelled the drawing at its progress box.
    bool DrawStepWindow();
    void Button5Click();
    void Button4Click();
    void RadioGroup1Click();
    void RadioGroup2Click();
    void UpDown1Click();
    void ChooseStep(QAction* item, int step);
    void BtnEraiseClick();
    // Point picking (UOpenPick.cpp): a click on the graph or the legend,
    // pixel coordinates relative to the control; the main window's "補　間".
    void MyGraph1MouseDown(int x, int y);
    void Image1MouseDown(int x, int y);
    void Button7Click();
    // The data table window's redisplay: the window drawn last, again.
    void Redisplay();
    // After an undo or redo: the graph drawn again when one is shown.
    void Refresh();
    // After a handler that changed the record: the graph shows what the
    // session said changed since (a value correction: the last window
    // drawn again; an undo, a redo or a spike repair: the window drawn
    // again when one is), once. Row deletions and typed values leave it.
    void ShowChanges();

    // The graph's view (UOpenView.cpp). Each draws the window drawn last
    // again, converting nothing that is kept. Pixel coordinates are relative
    // to the graph.
    void SetScaleMode(ScaleMode mode);
    ScaleMode GetScaleMode() const { return scaleMode_; }
    const TGraphView& View() const { return view_; }
    // steps > 0 zooms in; only horizontally or only vertically on request.
    void WheelZoom(int x, int y, int steps, bool horizontal, bool vertical);
    void BoxZoom(int x0, int y0, int x1, int y1);
    void Pan(int dx, int dy);
    // "全体表示": the automatic scales again.
    void WholeView();
    // The original drawn under the changed stretches, or not; kept for the
    // next run.
    void SetOriginalShown(bool on);
    bool OriginalShown() const { return original_; }
    // The readout of the drawn sample under (x, y); empty when none.
    QString HoverText(int x, int y) const;
    // The window drawn last, drawn again as it is now with the view kept;
    // false when cancelled.
    bool DrawAgain();

    // False, after a warning, for a step below 1: paging with it would
    // leave the record.
    bool StepUsable(int step);
    // The help page's path: the start-up directory and help/trevalon_readme.htm.
    QString HelpPath() const;
    // The data count text into Label7 and the data table window's Label3.
    void ShowDataCount();
    // What the last load's reader did, into ReadNote.
    void ShowReadReport(const TReadReport& report);
    // The numbers of the window drawn last.
    const WindowNumbers& Numbers() const { return numbers_; }

    // Keeps what a drawing changes (the boxes, the window drawn, the graph
    // and its picture) from the start of the outermost handler that draws,
    // so that a cancelled drawing leaves everything as before the click.
    // A handler that writes the boxes and then draws holds one around both.
    class DrawingScope {
    public:
        explicit DrawingScope(TOpen& open);
        ~DrawingScope();
        DrawingScope(const DrawingScope&) = delete;
        DrawingScope& operator=(const DrawingScope&) = delete;

    private:
        TOpen& open_;
    };

protected:
    // The window manager's close request (Alt+F4, the task bar) goes the way
    // of the exit button, so unsaved corrections are asked about first.
    void closeEvent(QCloseEvent* event) override;

private:
    // The session's notices: the data count, the exit button and "補　間".
    void AfterChange(const TChange& change) override;
    void Marked(TMark mark) override;
    void PickChanged(TPickEvent event) override;
    void BuildControls(QWidget* client);
    void BuildPanel();
    void BuildMenu();
    // True when there is nothing unsaved, or the user agrees to drop it.
    bool ConfirmExit();
    // False when the channel range cannot be drawn (after its warning).
    bool DrawChannels();
    // Converts and plots the window sw holds (its data range and channels),
    // then takes its values into sw's arrays; false when cancelled.
    bool PlotStepWindow();
    // What makes a drawing the same window as the last: the view is kept
    // only for such a drawing, and only when asked (keepView_).
    struct DrawnWindow {
        int firstData = 0, step = 0, firstChannel = 0, lastChannel = 0, commonChannel = 0;
        bool operator==(const DrawnWindow&) const = default;
    };
    struct DrawingSnapshot {
        QString edit2, edit3, label18;
        TStepWindow window;  // without its arrays
        GraphModel graph;
        QImage picture;
        TColor pen;
        TGraphView view;
        DrawnWindow drawn;
    };
    void RestoreDrawing();

    void AddRecent(const QString& path);
    // The recent list into its menu and the settings.
    void ShowRecent();

    TWindows& w_;
    THelp* help_ = nullptr;
    TRecentFiles recent_;
    bool closing_ = false;
    // Rows deleted or put back since the step window's arrays were drawn.
    TRowMoves movesSinceDrawn_;
    WindowNumbers numbers_;
    std::unique_ptr<DrawingSnapshot> snapshot_;
    int drawingScopes_ = 0;
    ScaleMode scaleMode_ = ScaleMode::ZeroCentred;
    bool original_ = false;
    TGraphView view_;
    DrawnWindow drawn_;
    bool keepView_ = false;
    // What the session's notices since the last drawing ask of the graph.
    TRedraw redraw_ = TRedraw::None;
};

}  // namespace trevalon
