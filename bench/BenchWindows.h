#pragma once
// What the window benchmarks share: an offscreen platform, dialogs that
// answer OK and open the one file given, and the big record (generated
// when it is missing).

#include "RecordGenerator.h"
#include "app/Program.h"
#include "app/UOpen.h"
#include "editor/Journal.h"
#include "toolkit/Dialogs.h"

#include <QByteArray>
#include <QString>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <string>

namespace trevalon::bench {

class QuietDialogs : public IDialogs {
public:
    QString file;  // what the open dialog answers
    bool Question(QWidget*, const QString&, const QString&) override { return true; }
    void Warning(QWidget*, const QString& t, const QString&) override { std::printf("warning: %s\n", qPrintable(t)); }
    void Message(QWidget*, const QString&, const QString&) override {}
    int Choice(QWidget*, const QString&, const QString&, const QStringList&) override { return 1; }
    void Error(QWidget*, const QString& t) override { std::printf("error: %s\n", qPrintable(t)); }
    QString OpenFile(QWidget*, const QString&) override { return file; }
    QString SaveFile(QWidget*, const QString&, const QString&) override { return {}; }
};

// The journals of a benchmark's changes go to a folder of its own, not
// among the user's.
inline void KeepJournalsApart()
{
    const std::string state = "/tmp/trevalon-bench-state-" + std::to_string(::getpid());
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
}

// Before the QApplication: no display needed.
inline void UseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", "/tmp");
}

// The record named on the command line, or the default big one; made by
// the generator when it does not exist.
inline std::string RecordFile(int argc, char* argv[])
{
    const std::string file = argc > 1 ? argv[1] : "bench/data/big-100x1M.csv";
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::printf("generating %s ...\n", file.c_str());
        gen::WriteRecordFile(file, gen::Options{});
    }
    return file;
}

// The program with the record loaded through its main window, the dialogs
// answering as QuietDialogs do. Needs the QApplication.
class LoadedProgram {
public:
    explicit LoadedProgram(const std::string& file)
    {
        KeepJournalsApart();
        dialogs_.file = QString::fromStdString(file);
        SetDialogs(&dialogs_);
        program_ = std::make_unique<TProgram>();
        program_->Windows.Open->show();
        program_->Windows.Open->LoadRecord();
    }
    ~LoadedProgram()
    {
        program_->Windows.Journal->Close();
        program_.reset();
        SetDialogs(nullptr);
    }
    TProgram& operator*() { return *program_; }
    TProgram* operator->() { return program_.get(); }

private:
    QuietDialogs dialogs_;
    std::unique_ptr<TProgram> program_;
};

}  // namespace trevalon::bench
