// The windows with a big record: LoadRecord through the main window beside a
// bare ReadRecord, the data table's model and view, a page of cells and a
// jump. window_bench [FILE] (FILE as made by record_bench).
#include "RecordGenerator.h"

#include "app/Program.h"
#include "app/UOpen.h"
#include "data/Record.h"
#include "editor/DataTableModel.h"
#include "editor/UDatalist.h"
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <vector>
#include <cstdio>
#include <filesystem>

using namespace trevalon;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class OpenThis : public IDialogs {
public:
    QString file;
    bool Question(QWidget*, const QString&, const QString&) override { return true; }
    void Warning(QWidget*, const QString& t, const QString&) override { std::printf("warning: %s\n", qPrintable(t)); }
    void Message(QWidget*, const QString&, const QString&) override {}
    void Error(QWidget*, const QString& t) override { std::printf("error: %s\n", qPrintable(t)); }
    QString OpenFile(QWidget*, const QString&) override { return file; }
    QString SaveFile(QWidget*, const QString&, const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", "/tmp");
    QApplication app(argc, argv);
    const std::string file = argc > 1 ? argv[1] : "bench/data/big-100x1M.csv";
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        gen::WriteRecordFile(file, gen::Options{});
    }
    std::printf("record: %s, %.1f MB\n", file.c_str(), std::filesystem::file_size(file) / 1e6);
    OpenThis dialogs;
    dialogs.file = QString::fromStdString(file);
    SetDialogs(&dialogs);
    TProgram program;
    TOpen& open = *program.Windows.Open;
    TDataList& list = *program.Windows.DataList;
    open.show();

    // Interleaved runs; this machine's cost of fresh memory varies from run
    // to run, so medians are compared.
    std::vector<double> bare, load;
    for (int run = 0; run < 11; ++run) {
        {
            TMeasureSet fresh;
            const auto t = Clock::now();
            ReadRecord(file, fresh);
            bare.push_back(Seconds(t));
        }
        const auto t = Clock::now();
        open.LoadRecord();  // includes releasing the record loaded before
        QApplication::processEvents();  // both windows paint
        load.push_back(Seconds(t));
    }
    std::sort(bare.begin(), bare.end());
    std::sort(load.begin(), load.end());
    std::printf("ReadRecord alone        median %.3f s (min %.3f)\n", bare[5], bare[0]);
    std::printf("LoadRecord (windows)    median %.3f s (min %.3f)   = %+.0f%% over ReadRecord (medians; target <= +15%%)\n",
                load[5], load[0], 100 * (load[5] / bare[5] - 1));

    auto t = Clock::now();
    DataTableModel model(program.Data, nullptr);
    QTableView view;
    view.setModel(&model);
    view.resize(825, 478);
    view.show();
    QApplication::processEvents();
    std::printf("model + view, shown     %.4f s\n", Seconds(t));

    const int rows = 30, columns = 12;
    t = Clock::now();
    size_t chars = 0;
    const int pages = 100;
    for (int p = 0; p < pages; ++p) {
        const int top = 500000 + p * rows;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) chars += model.data(model.index(top + r, 88 + c), Qt::DisplayRole).toString().size();
    }
    std::printf("one page of cells       %.1f us   (%d rows x %d columns, mean of %d pages; %zu chars)\n",
                Seconds(t) / pages * 1e6, rows, columns, pages, chars);

    t = Clock::now();
    list.Edit3->setText("999999");
    QApplication::processEvents();
    std::printf("jump to data 999,999    %.4f s   (current data %d)\n", Seconds(t), list.CurrentData());
    SetDialogs(nullptr);
    return 0;
}
