// trevalon-cli: the command-line programs without a display, linking the
// core alone (no Qt at all).
#include "ApplyCommand.h"
#include "Commands.h"

#include "data/PosixFiles.h"

#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // A write beyond `ulimit -f` fails with EFBIG and is said, record by record.
    trevalon::IgnoreFileSizeSignal();
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    if (!args.empty() && args[0] == "apply") {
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
