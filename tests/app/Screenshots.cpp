// Renders every window offscreen to PNG files for a person to look at:
// screenshots OUTDIR [RECORD] [--screen WIDTHxHEIGHT]
// With a screen size, the windows open on a screen of that size, and
// desktop-*.png show the whole screen with the windows where they opened.
#include "app/Kept.h"
#include "app/Program.h"
#include "app/UHelp.h"
#include "app/UOpen.h"
#include "app/UVersion.h"
#include "editor/ChangeBrowser.h"
#include "editor/ChangeSummaryWindow.h"
#include "editor/DataTableModel.h"
#include "editor/HistoryWindow.h"
#include "app/RecipeOutcomeWindow.h"
#include "editor/UDatalist.h"
#include "examine/UCheck.h"
#include "examine/UCheckModel.h"
#include "examine/USimuDel.h"
#include "examine/USpikes.h"
#include "examine/UValue.h"
#include "graph/MyGraph.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Progress.h"
#include "toolkit/Settings.h"
#include "toolkit/Translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <functional>
#include <memory>
#include <QPushButton>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace trevalon;

namespace {

// Answers the open dialog with the record; every other box with OK.
class ScriptedDialogs : public IDialogs {
public:
    QString record;
    bool Question(QWidget*, const QString&, const QString&) override { return true; }
    void Warning(QWidget*, const QString& text, const QString&) override { Say(text); }
    void Message(QWidget*, const QString& text, const QString&) override { Say(text); }
    int Choice(QWidget*, const QString& text, const QString&, const QStringList&) override
    {
        Say(text);
        return 1;
    }
    void Error(QWidget*, const QString& text) override { Say(text); }
    QString OpenFile(QWidget*, const QString&) override { return record; }
    QString SaveFile(QWidget*, const QString&, const QString&) override { return {}; }

private:
    static void Say(const QString& text) { std::fprintf(stderr, "box: %s\n", text.toUtf8().constData()); }
};

void Shot(QWidget* window, const QString& file)
{
    window->show();
    QApplication::processEvents();
    window->grab().save(file);
    std::printf("%s\n", file.toUtf8().constData());
}

// The screen with the windows that show, in this order (the last on top),
// each in its frame.
void Desktop(const QList<QWidget*>& windows, const QString& file)
{
    QApplication::processEvents();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QImage picture(screen.size(), QImage::Format_RGB32);
    picture.fill(QColor(70, 80, 90));
    QPainter painter(&picture);
    for (QWidget* w : windows) {
        if (!w->isVisible()) continue;
        const QRect frame = w->frameGeometry().translated(-screen.topLeft());
        painter.fillRect(frame, QColor(30, 30, 30));
        painter.drawPixmap(w->geometry().topLeft() - screen.topLeft(), w->grab());
    }
    painter.end();
    picture.save(file);
    std::printf("%s\n", file.toUtf8().constData());
}

// Before the application: a screen of width × height for the offscreen
// platform, from "--screen 1366x768".
void UseScreen(int& argc, char* argv[], const QString& state)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--screen") != 0) continue;
        int width = 0, height = 0;
        if (std::sscanf(argv[i + 1], "%dx%d", &width, &height) != 2 || width < 320 || height < 240) {
            std::fprintf(stderr, "screenshots: --screen WIDTHxHEIGHT, not '%s'\n", argv[i + 1]);
            std::exit(2);
        }
        QDir().mkpath(state);
        const QString config = state + "/screen.json";
        QFile json(config);
        if (!json.open(QIODevice::WriteOnly)) std::exit(1);
        json.write(QStringLiteral("{\"screens\": [{\"name\": \"shots\", \"x\": 0, \"y\": 0, \"width\": %1, \"height\": %2, "
                                  "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                       .arg(width)
                       .arg(height)
                       .toUtf8());
        json.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
        for (int k = i; k + 2 < argc; ++k) argv[k] = argv[k + 2];
        argc -= 2;
        return;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // The journal of the shots' changes: not among the user's.
    const QString state = QDir::tempPath() + "/trevalon-shots-state";
    UseScreen(argc, argv, state);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallTranslations(app);
    const QString dir = argc > 1 ? argv[1] : "shots";
    qputenv("XDG_STATE_HOME", state.toLocal8Bit());
    // Nor the user's window places and recent records.
    QFile::remove(state + "/settings.conf");
    SetSettingsFile(state + "/settings.conf");
    QDir().mkpath(dir);
    ScriptedDialogs dialogs;
    dialogs.record = argc > 2 ? argv[2] : "samples/sample-12ch.csv";
    SetDialogs(&dialogs);

    TProgram program;
    TOpen& open = *program.Windows.Open;
    RestorePlaces(program.Windows);  // as at start, no place kept
    Shot(&open, dir + "/main-1-start.png");
    open.Panel1Click();
    open.LoadRecord();
    Shot(&open, dir + "/main-2-loaded.png");
    TDataList& list = *program.Windows.DataList;
    Desktop({&open, &list}, dir + "/desktop-1-loaded.png");
    Shot(&list, dir + "/datalist.png");
    // A range interpolation on channel 2: the picking prompt, then the
    // corrected rows with undo enabled.
    list.Session().Pick(2, 105);
    list.CheckBox1->setChecked(true);
    list.MoveToData(100);
    list.MoveToData(110);
    Shot(&list, dir + "/datalist-2-picking.png");
    list.Button5Click();
    Shot(&list, dir + "/datalist-3-corrected.png");

    open.RadioGroup1->ClickItem(1);  // single mode: channel 2 against channel 1
    open.UpDown1->Step(false);
    open.UpDown1->Step(true);
    Shot(&open, dir + "/main-3-one-channel.png");

    open.RadioGroup1->ClickItem(0);
    open.RadioGroup2->ClickItem(2);  // channels 11 to 20 (11 and 12 here)
    open.RadioGroup2->ClickItem(1);  // channels 1 to 10
    Shot(&open, dir + "/main-4-range.png");

    // The progress box of a long load, grabbed while it shows.
    RunWithProgress(&open, "データファイルを読み込んでいます…", [&](const ProgressFn& progress) {
        bool grabbed = false;
        for (int i = 0; i < 200 && progress(static_cast<uint64_t>(i), 200); ++i) {
            QThread::msleep(5);
            if (i > 120 && !grabbed) {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (qobject_cast<TProgressBox*>(w) && w->isVisible()) {
                        w->grab().save(dir + "/progress.png");
                        grabbed = true;
                    }
                }
            }
        }
    });

    open.N8Click();
    Shot(program.Windows.Version, dir + "/about.png");

    // A pick on channel 2: click on the pixel of a drawn sample.
    open.RadioGroup1->ClickItem(1);
    open.UpDown1->Step(false);
    open.UpDown1->Step(true);
    const TStepWindow& sw = open.StepWindow;
    int px = 0, py = 0;
    const int i = sw.count / 3;
    if (sw.count > 0 && open.MyGraph1->MapX(sw.x[i], px) && open.MyGraph1->MapY(sw.y[i], py))
        open.MyGraph1MouseDown(px, py);
    Shot(program.Windows.Value, dir + "/value.png");
    Shot(&open, dir + "/main-5-picked.png");

    // The view: fitted to the data, then zoomed about the picked sample, the
    // readout of a sample, and the view menu.
    open.SetScaleMode(ScaleMode::DataRange);
    Shot(&open, dir + "/main-6-fitted.png");
    if (sw.count > 0 && open.MyGraph1->MapX(sw.x[i], px) && open.MyGraph1->MapY(sw.y[i], py))
        open.WheelZoom(px, py, 5, true, true);
    Shot(&open, dir + "/main-7-zoomed.png");
    std::fprintf(stderr, "readout: %s\n",
                 open.MyGraph1->MapX(sw.x[i], px) && open.MyGraph1->MapY(sw.y[i], py)
                     ? open.HoverText(px, py).toUtf8().constData()
                     : "");
    open.ViewMenu->grab().save(dir + "/main-menu-view.png");
    open.SetScaleMode(ScaleMode::ZeroCentred);
    open.WheelZoom(235, 220, 3, true, true);
    Shot(&open, dir + "/main-8-zero-zoomed.png");
    open.WholeView();

    // The spike window with a listing: channel 2 at the lowest sensitivity.
    TSpikes& spikes = *program.Windows.Spikes;
    spikes.Open();
    spikes.ChannelUpDown->SetPosition(2);
    spikes.Sensitivity->SetItemIndex(0);
    spikes.TestClick();
    spikes.SetChecked(1, false);
    Shot(&spikes, dir + "/spikes.png");
    spikes.hide();

    // The whole record checked: while channels 7 on wait (held until the
    // picture is taken), then done.
    TCheck& check = *program.Windows.Check;
    std::atomic<bool> held{true};
    check.startingChannel = [&](int c, const TRecordCheck& run) {
        while (c >= 7 && held && !run.Cancelled()) QThread::msleep(1);
    };
    check.Open();
    check.CheckClick();
    for (int i = 0; i < 200 && check.Model().CheckedCount() < 6; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    Shot(&check, dir + "/check-running.png");
    held = false;
    check.startingChannel = {};
    while (check.Running()) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
    Shot(&check, dir + "/check.png");
    check.hide();

    // Runs of identical samples in channel 1, at most one follower kept.
    TSimuDel& simuDel = *program.Windows.SimuDel;
    open.BtnEraiseClick();
    simuDel.RadioGroup2->ClickItem(1);
    simuDel.BtnTestClick();
    Shot(&simuDel, dir + "/simudel.png");
    simuDel.Button2Click();
    Shot(&simuDel, dir + "/simudel-deleted.png");

    // The history: a few more changes, the menu that names the last, the
    // window listing them, and the record taken back two of them.
    list.Edit1->setText("20");
    list.Edit2->setText("24");
    list.Button3Click();
    list.Session().Pick(3, 40);
    list.Button5Click();
    list.EditMenu->popup(list.mapToGlobal(QPoint(0, list.MenuBar->height())));
    QApplication::processEvents();
    list.EditMenu->grab().save(dir + "/datalist-menu.png");
    list.EditMenu->hide();
    open.N4->popup(open.mapToGlobal(QPoint(60, 20)));
    QApplication::processEvents();
    open.N4->grab().save(dir + "/main-menu-edit.png");
    open.N4->hide();
    list.HistoryClick();
    Shot(&list.HistoryWindow(), dir + "/history.png");
    list.HistoryWindow().Choose(list.Session().Position() - 2);
    Shot(&list.HistoryWindow(), dir + "/history-2-back.png");
    Shot(&list, dir + "/datalist-4-history.png");
    // What each rule of a recipe did, in its window; then undone.
    {
        QFile recipe(state + "/daily.toml");
        if (recipe.open(QIODevice::WriteOnly))
            recipe.write("[[rule]]\nkind = \"repair-spikes\"\nchannels = \"all\"\nsensitivity = 6\nhalf-width = 5\n"
                         "[[rule]]\nkind = \"fill-gaps\"\nchannels = \"all\"\nlongest-gap = 3\n"
                         "[[rule]]\nkind = \"remove-identical-runs\"\nchannel = 7\ntolerance = \"1/1000\"\nmax-run = 2\n");
        recipe.close();
        const QString record = dialogs.record;
        dialogs.record = recipe.fileName();
        for (QAction* item : open.N4->actions())
            if (item->text() == QString::fromUtf8("修正手順を適用...")) item->trigger();
        dialogs.record = record;
        if (auto* outcome = open.findChild<TRecipeOutcomeWindow*>()) {
            Shot(outcome, dir + "/recipe-applied.png");
            outcome->hide();
        }
        list.UndoClick();
    }
    // What was changed: every change done again, then a value typed and a
    // range interpolated beside the deleted rows, a constant added; the
    // table on them, the graph with the original under it, the summary.
    list.HistoryWindow().Choose(list.Session().HistorySize());
    list.HistoryWindow().hide();
    list.Session().Type(5, 19, "0.5000");
    list.Session().InterpolateRows(3, 14, 19);
    list.Session().AddConstant(2, 10, 40, "1.5", false);
    list.MoveToCell(12, 1);
    list.Changes().Next();
    Shot(&list, dir + "/datalist-5-marks.png");
    for (const QModelIndex at : {list.Model()->index(18, 4), list.Model()->index(15, 2)})
        std::fprintf(stderr, "tooltip of data %d, channel %d: %s\n", at.row() + 1, at.column() + 1,
                     at.data(Qt::ToolTipRole).toString().toUtf8().constData());
    std::fprintf(stderr, "tooltip of row number 20: %s\n",
                 list.Model()->headerData(19, Qt::Vertical, Qt::ToolTipRole).toString().toUtf8().constData());
    open.RadioGroup1->ClickItem(1);  // channel 2 against channel 1, data 1 to 200, fitted
    open.UpDown1->SetPosition(2);
    open.Edit2->setText("1");
    open.Edit3->setText("200");
    open.Edit4->setText("200");
    open.Button3Click();
    open.SetScaleMode(ScaleMode::DataRange);
    open.SetOriginalShown(true);
    Shot(&open, dir + "/main-9-original.png");
    open.SetOriginalShown(false);
    open.SetScaleMode(ScaleMode::ZeroCentred);
    list.Changes().ShowSummary();
    Shot(&list.Changes().SummaryWindow(), dir + "/change-summary.png");
    list.Changes().SummaryWindow().hide();
    // The question about changes a run left unsaved, as the real box shows it.
    {
        const std::unique_ptr<QMessageBox> box = ChoiceBox(
            &open,
            QString::fromUtf8("保存されていない変更が残っています．\n\n/home/user/data/sample-12ch.csv\n"
                              "変更 37 件（最後の変更 2026/12/16 10:42:07）\n\n変更を復元しますか？"),
            QString::fromUtf8("変更の復元"), {QString::fromUtf8("復元する"), QString::fromUtf8("破棄する")});
        box->show();
        QApplication::processEvents();
        box->grab().save(dir + "/restore-question.png");
        std::printf("%s\n", (dir + "/restore-question.png").toUtf8().constData());
    }
    // A long question as the boxes lay it out: broken between phrases.
    {
        const std::unique_ptr<QMessageBox> box =
            MessageBox(&open, QMessageBox::Question, QString::fromUtf8("修正データ保存確認"),
                       QString::fromUtf8("データが修正されていますが，保存せずに新規データファイルを読み込みますか？\n"
                                         "このデータファイルは，別に起動している TREVALON で修正中のため開けません．"),
                       QMessageBox::Ok | QMessageBox::Cancel);
        box->show();
        QApplication::processEvents();
        box->grab().save(dir + "/message.png");
        std::printf("%s\n", (dir + "/message.png").toUtf8().constData());
    }
    // The open dialog on the repository's folder.
    {
        const std::unique_ptr<QFileDialog> dialog = FileDialog(&open, false, QString::fromUtf8("計測データファイル(*.csv);;すべて(*.*)"), {});
        dialog->setDirectory(QDir::current());
        dialog->show();
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            QThread::msleep(25);
        }
        dialog->grab().save(dir + "/open-dialog.png");
        std::printf("%s\n", (dir + "/open-dialog.png").toUtf8().constData());
    }
    // Where each other window opens, as the user opens it, then all of them.
    {
        const QString help = QDir::current().absoluteFilePath("help/trevalon_readme.htm");
        const struct {
            const char* name;
            QWidget* window;
            std::function<void()> show;
        } windows[] = {
            {"simudel", program.Windows.SimuDel, [&] { open.BtnEraiseClick(); }},
            {"spikes", program.Windows.Spikes, [&] { list.SpikesClick(); }},
            {"check", program.Windows.Check, [&] { list.CheckClick(); }},
            {"history", &list.HistoryWindow(), [&] { list.HistoryClick(); }},
            {"help", open.HelpWindow(), [&] { open.HelpWindow()->ShowPage(help); }},
            {"value", program.Windows.Value, [&] { program.Windows.Value->hide(); open.MyGraph1MouseDown(px, py); }},
        };
        QList<QWidget*> all = {&open, &list};
        for (const auto& w : windows) w.window->hide();
        program.Windows.Version->hide();
        for (const auto& w : windows) {
            w.show();
            Desktop({&open, &list, w.window}, dir + "/desktop-" + w.name + ".png");
            w.window->hide();
        }
        for (const auto& w : windows) {
            w.show();
            all << w.window;
        }
        Desktop(all, dir + "/desktop-all.png");
    }
    SetDialogs(nullptr);
    return 0;
}
