// The installed `trevalon`: a small program without Qt that runs the
// command-line programs itself (verify, diff, apply), so they work without
// a display and without loading the windows' libraries, and starts the
// window program, installed beside it, for everything else with the same
// arguments: "trevalon [FILE]", --help and --version answer as they always
// did. A file named like a command is opened as ./verify.
#include "ApplyCommand.h"
#include "Commands.h"
#include "data/PosixFiles.h"
#include "data/SystemErrors.h"

#include <cerrno>
#include <climits>
#include <iostream>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>
#include <vector>

#ifndef TREVALON_WINDOW_FROM_FRONT
#error "TREVALON_WINDOW_FROM_FRONT: where the window program lies, from this program's folder"
#endif

namespace {

bool IsFrontCommand(std::string_view first) { return first == "verify" || first == "diff" || first == "apply"; }

// The window program: TREVALON_WINDOW_FROM_FRONT from the folder of this
// program's own path (links resolved; argv[0] when the system does not
// say and it holds a '/'). Empty when neither is known.
std::string WindowProgram(const char* argv0)
{
    std::string self;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        self.assign(buf, static_cast<size_t>(n));
    } else if (argv0 && std::string_view(argv0).find('/') != std::string_view::npos) {
        self = argv0;
    }
    const size_t slash = self.rfind('/');
    if (slash == std::string::npos) return {};
    return self.substr(0, slash + 1) + TREVALON_WINDOW_FROM_FRONT;
}

}  // namespace

int main(int argc, char* argv[])
{
    trevalon::IgnoreFileSizeSignal();
    if (argc >= 2 && IsFrontCommand(argv[1])) {
        std::ios::sync_with_stdio(false);
        const std::vector<std::string> args(argv + 1, argv + argc);
        int code = 0;
        if (args[0] == "apply") {
            // The progress bar only where a person watches.
            trevalon::cli::TApplyTerminal terminal;
            terminal.progress = ::isatty(STDERR_FILENO) == 1;
            struct winsize size {};
            if (terminal.progress && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
                terminal.width = size.ws_col;
            code = trevalon::cli::RunApply({args.begin() + 1, args.end()}, std::cout, std::cerr, terminal);
        } else {
            code = trevalon::cli::Run(args, std::cout, std::cerr);
        }
        std::cout.flush();
        return code;
    }
    const std::string window = WindowProgram(argc > 0 ? argv[0] : nullptr);
    // The same arguments, argv[0] too: what the window program says names
    // the program as the user started it.
    if (!window.empty()) ::execv(window.c_str(), argv);
    const int err = window.empty() ? ENOENT : errno;
    std::cerr << "trevalon: ウィンドウのプログラム " << (window.empty() ? std::string("trevalon-window") : window)
              << " を起動できません（" << trevalon::SystemReason(err) << "）\n";
    return 127;
}
