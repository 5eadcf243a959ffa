/*
 * Runs the python server as a child process joined by two pipes, to its stdin and from its stdout.
 * The constructor blocks until the child has printed its port, so a test can send requests at
 * once. The destructor waits for the child to end.
 */
#include "tests/platform/http_test_server.h"

#include "tests/support/test_paths.h"

#include <cstdlib>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

http_test_server::http_test_server() {
    int to_server[2], from_server[2];
    if (::pipe(to_server) != 0) return;
    if (::pipe(from_server) != 0) {
        ::close(to_server[0]);
        ::close(to_server[1]);
        return;
    }
    std::string script = source_dir() + "/tests/platform/http_test_server.py";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(to_server[0], 0);
        ::dup2(from_server[1], 1);
        ::close(to_server[1]);
        ::close(from_server[0]);
        ::execlp("python3", "python3", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(to_server[0]);
    ::close(from_server[1]);
    if (pid < 0) {
        ::close(to_server[1]);
        ::close(from_server[0]);
        return;
    }
    pid_ = pid;
    input_ = to_server[1];
    std::string line;
    char c;
    while (::read(from_server[0], &c, 1) == 1 && c != '\n' && line.size() < 16) line += c;
    ::close(from_server[0]);
    // A child that exits without printing, as when python3 can't be started, leaves the line
    // empty; atoi makes that 0 and running() is false.
    port_ = std::atoi(line.c_str());
}

http_test_server::~http_test_server() {
    if (input_ >= 0) ::close(input_);
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}
