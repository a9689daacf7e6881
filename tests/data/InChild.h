#pragma once
// Runs a piece of a test in a forked child: for limits and identities that
// must not touch the test process, and to measure one operation's memory.

#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace trevalon::test {

// The text body returned in the child, or how the child ended when it gave
// none.
inline std::string InChild(const std::function<std::string()>& body)
{
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string msg = body();
        for (size_t done = 0; done < msg.size();) {
            const ssize_t w = ::write(fds[1], msg.data() + done, msg.size() - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string msg;
    char buf[4096];
    for (ssize_t r; (r = ::read(fds[0], buf, sizeof buf)) > 0;) msg.append(buf, static_cast<size_t>(r));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (msg.empty()) return "the child process ended with status " + std::to_string(status);
    return msg;
}

}  // namespace trevalon::test
