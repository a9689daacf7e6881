// trevalon-cli: the command-line programs without a display.
#include "Commands.h"

#include <iostream>

int main(int argc, char* argv[])
{
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    const int code = trevalon::cli::Run(args, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
