#pragma once
#include <string>

// Starts tests/platform/http_test_server.py on 127.0.0.1 and stops it when the object goes.
class http_test_server {
public:
    http_test_server();
    ~http_test_server();
    http_test_server(const http_test_server&) = delete;
    http_test_server& operator=(const http_test_server&) = delete;

    bool running() const { return port_ > 0; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    int pid_ = -1;
    int input_ = -1; // the server's stdin: closing it stops the server
    int port_ = 0;
};
