#pragma once
// tests/dialogs/ad_server.py on a free loopback port, serving a folder and logging requests
// (a file whose name ends in "slow.png" trickles in for a minute); stopped when the object
// goes. And the ad server's host as the program's settings hold it.
#include "tests/support/test_paths.h"

#include <cstdlib>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

class ad_server {
public:
    ad_server(const std::string& root, const std::string& log) {
        int to_server[2], from_server[2];
        if (::pipe(to_server) != 0) return;
        if (::pipe(from_server) != 0) return;
        const std::string script = source_dir() + "/tests/dialogs/ad_server.py";
        pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(to_server[0], 0);
            ::dup2(from_server[1], 1);
            ::close(to_server[1]);
            ::close(from_server[0]);
            ::execlp("python3", "python3", script.c_str(), root.c_str(), log.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(to_server[0]);
        ::close(from_server[1]);
        pid_ = pid;
        input_ = to_server[1];
        std::string line;
        char c;
        while (::read(from_server[0], &c, 1) == 1 && c != '\n' && line.size() < 16) line += c;
        ::close(from_server[0]);
        port_ = std::atoi(line.c_str());
    }
    ~ad_server() {
        if (input_ >= 0) ::close(input_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int pid_ = -1, input_ = -1, port_ = 0;
};


// Writes the settings file of the machine root under the config folder ($XDG_CONFIG_HOME).
inline void set_ad_host_setting(const std::string& config_folder, const std::string& host) {
    ::mkdir(config_folder.c_str(), 0700);
    ::mkdir((config_folder + "/mox").c_str(), 0700);
    write_file(config_folder + "/mox/machine.ini", "[SOFTWARE\\Varno Software\\Mox]\nVNWebHost=s:" + host + "\n");
}
