// Runs the local data server (tests/e2e/data_server.py) as a child process for
// the life of the object: loopback only, free ports, basic authentication, and
// HTTPS with a certificate made at start when asked for. Every wait is bounded.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

#include "support/temp_folder.hpp"

namespace Orvanel::test {

class data_server {
public:
    struct options {
        std::string user = "orvapp";
        std::string password = "test0password0x1";
        bool tls = false;
    };

    data_server() : data_server(options{}) {}
    explicit data_server(const options& opts);
    ~data_server();
    data_server(const data_server&) = delete;
    data_server& operator=(const data_server&) = delete;

    // Writes a served file: "/NAME" serves root/NAME; "/app_server" serves app_server.json.
    void put(const std::string& name, const std::string& content) const;
    // The file that "/NAME" serves, for content written in place (too large for put).
    std::string file_path(const std::string& name) const;

    int port() const { return port_; }
    int tls_port() const { return tls_port_; }

    // "http://user:password@127.0.0.1:PORT" + path (without credentials when asked).
    std::string url(const std::string& path, bool credentials = true) const;
    std::string tls_url(const std::string& path, bool credentials = true) const;
    // The certificate the HTTPS side presents (self-signed), for ORVANEL_KESTRA_CA_FILE.
    std::string ca_file() const;
    // The request lines (path and query) received so far, in order.
    std::vector<std::string> requests() const;

    const options& settings() const { return options_; }

private:
    void stop();

    options options_;
    temp_folder folder_;
    pid_t pid_ = -1;
    int stdin_fd_ = -1;
    int port_ = 0;
    int tls_port_ = 0;
};

}  // namespace Orvanel::test
