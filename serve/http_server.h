// serve's HTTP side on GNU libmicrohttpd: /metrics from prometheus-cpp's registry and the
// live page's fixed paths (every other path is 404), over
// plain HTTP or TLS, with basic auth when users are given. A thread pool of event loops,
// so that idle or half-sent connections cost a descriptor each and block nobody.
#pragma once

#include "serve/live_page.h"

#include <map>
#include <memory>
#include <mutex>
#include <prometheus/collectable.h>
#include <string>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace serve {

struct HttpSettings {
    std::string listen;                       // HOST:PORT, an IPv6 host in brackets
    std::string certPem;                      // both set: TLS
    std::string keyPem;                       //
    std::map<std::string, std::string> users; // name -> crypt hash; empty: no auth
};

// Basic auth's check: a bcrypt hash for each user, with the digest of the last password
// that matched kept per user, so that a scraper's every request does not cost a bcrypt
// hash (tens of milliseconds; more on a small box). A wrong password, or an unknown user,
// always costs one. Safe for the server's threads.
class PasswordCheck {
public:
    explicit PasswordCheck(std::map<std::string, std::string> users);
    bool Matches(const std::string& user, const std::string& password);
    bool empty() const { return users_.empty(); }

private:
    std::map<std::string, std::string> users_;
    std::mutex mutex_;
    std::map<std::string, std::string> matched_; // user -> SHA-256 of the password
};

class MetricsServer {
public:
    // Connections from one client address at a time; further ones are refused.
    static constexpr unsigned kPerClient = 32;
    // Seconds a connection may sit without sending or receiving.
    static constexpr unsigned kIdleSeconds = 10;

    using Sources = std::vector<std::shared_ptr<prometheus::Collectable>>;
    // Listens and serves what `sources` collect, and `page` where one is given; none, with
    // `error`, when the address cannot be taken or (`badTls`) the certificate and key are
    // refused.
    static std::unique_ptr<MetricsServer> Start(const HttpSettings& settings, Sources sources,
                                                std::string& error, bool& badTls,
                                                std::shared_ptr<const LivePage> page = nullptr);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Whether `password` is `user`'s: the same work for an unknown user as for a known one.
    static bool PasswordMatches(const std::map<std::string, std::string>& users,
                                const std::string& user, const std::string& password);

private:
    MetricsServer(Sources sources, std::map<std::string, std::string> users);
    friend struct Handler;
    bool Answer(MHD_Connection* connection, const char* url, const char* method);

    Sources sources_;
    std::shared_ptr<const LivePage> page_;
    PasswordCheck users_;
    std::string certPem_;
    std::string keyPem_;
    MHD_Daemon* daemon_ = nullptr;
};

} // namespace serve

namespace cli {
using serve::HttpSettings;
using serve::MetricsServer;
using serve::PasswordCheck;
} // namespace cli
