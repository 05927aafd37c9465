/*
 * Answers HTTP requests for metrics and, where a page is given, for the live page. Start opens the
 * socket itself, hands it to libmicrohttpd and passes the server object as the callback's
 * argument, so that requests reach Answer on the pool's threads by way of Handler. Answer checks
 * the method, then the login, then the path. The threads share one PasswordCheck, whose mutex
 * guards the digests it keeps; sources, page and users are set before the daemon starts and do not
 * change while it runs.
 */
#include "serve/http_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <crypt.h>
#include <cstring>
#include <gnutls/crypto.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <prometheus/text_serializer.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace serve {

namespace {

// Event loops, each serving many connections: a scrape never waits for a thread.
constexpr unsigned kThreads = 4;
constexpr unsigned kConnections = 512;
constexpr const char* kRealm = "tm60ctl serve";

std::string Errno(int err) {
    return std::strerror(err);
}

// "[::1]:9860" -> "::1", "9860".
void SplitListen(const std::string& listen, std::string& host, std::string& port) {
    // The last colon parts host from port, since an IPv6 host has colons of its own. The brackets
    // come off because getaddrinfo takes the bare address.
    const auto colon = listen.rfind(':');
    host = listen.substr(0, colon);
    port = listen.substr(colon + 1);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
}

// A listening socket of our own, so that a failure names its cause and IPv6 works alike.
int ListenOn(const std::string& listen, int& family, std::string& error) {
    std::string host, port;
    SplitListen(listen, host, port);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (rc != 0) {
        error = "cannot listen on " + listen + ": " + ::gai_strerror(rc);
        return -1;
    }
    int fd = -1;
    int err = 0;
    // Tries the resolved addresses in turn until one both binds and listens. A failed try puts fd
    // back to -1, and err ends up with the last failure's reason.
    for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (a->ai_family == AF_INET6) {
            // "[::]" takes IPv4 clients too.
            const int v6only = 0;
            ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
        }
        if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
            // Saved before close, which may set errno itself.
            err = errno;
            ::close(fd);
            fd = -1;
            continue;
        }
        family = a->ai_family;
    }
    const bool v6 = found && found->ai_family == AF_INET6;
    ::freeaddrinfo(found);
    if (fd >= 0)
        return fd;
    if (v6 && (err == EAFNOSUPPORT || err == EADDRNOTAVAIL))
        error = "cannot listen on " + listen + ": this machine has no IPv6 at that address (" +
                Errno(err) + ")";
    else if (err == EADDRINUSE)
        error = "cannot listen on " + listen + ": the port is taken";
    else if (err == EADDRNOTAVAIL)
        error = "cannot listen on " + listen + ": the address is not this machine's";
    else
        error = "cannot listen on " + listen + ": " + Errno(err);
    return -1;
}

// Gathers the XOR of the byte pairs in diff, where one differing bit or a differing length stays
// set to the end. The loop runs for a's length, with zero in place of bytes that b lacks.
bool SameText(const std::string& a, const std::string& b) {
    // No early exit: the time says nothing about where the texts differ.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

// Copies the body into the response, so callers may pass a temporary string. On false nothing was
// queued; Handler then returns MHD_NO and the library closes the connection.
bool Queue(MHD_Connection* c, unsigned status, const std::string& body, const char* type,
           bool page = false) {
    MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    if (!r)
        return false;
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
    if (page) {
        // Nothing from another origin, and no inline script: a plant's network is closed.
        MHD_add_response_header(r, "Content-Security-Policy",
                                "default-src 'self'; img-src 'self' data:; frame-ancestors 'none'");
        MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
        // One path gives English or Chinese by this header, so a cached copy must not serve both.
        MHD_add_response_header(r, "Vary", "Accept-Language");
        MHD_add_response_header(r, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
    }
    const bool ok = MHD_queue_response(c, status, r) == MHD_YES;
    MHD_destroy_response(r);
    return ok;
}

} // namespace

// Turns the library's C callback into a member call; self is the pointer that Start passed. It
// stands outside the unnamed namespace because MetricsServer's friend is serve::Handler, and a
// type in there would be another one.
struct Handler {
    static MHD_Result Call(void* self, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char*, std::size_t*, void**) {
        return static_cast<MetricsServer*>(self)->Answer(connection, url, method) ? MHD_YES
                                                                                  : MHD_NO;
    }
};

MetricsServer::MetricsServer(Sources sources, std::map<std::string, std::string> users)
    : sources_(std::move(sources)), users_(std::move(users)) {}

// Stopping the daemon ends its threads before the members they use are destroyed. daemon_ is null
// when Start failed.
MetricsServer::~MetricsServer() {
    if (daemon_)
        MHD_stop_daemon(daemon_);
}

std::unique_ptr<MetricsServer> MetricsServer::Start(const HttpSettings& settings, Sources sources,
                                                    std::string& error, bool& badTls,
                                                    std::shared_ptr<const LivePage> page) {
    badTls = false;
    // What Answer reads has to be in place before the daemon starts, since a request can arrive
    // before this function returns. The object is on the heap, so the callback's pointer stays
    // good when the unique_ptr is returned.
    std::unique_ptr<MetricsServer> s(new MetricsServer(std::move(sources), settings.users));
    s->page_ = std::move(page);
    s->certPem_ = settings.certPem;
    s->keyPem_ = settings.keyPem;
    int family = AF_INET;
    const int fd = ListenOn(settings.listen, family, error);
    if (fd < 0)
        return nullptr;
    unsigned flags = MHD_USE_AUTO_INTERNAL_THREAD;
    if (family == AF_INET6)
        flags |= MHD_USE_IPv6;
    // Without TLS the conditional option below is MHD_OPTION_END, and the library reads no
    // argument after it. With TLS, key and certificate follow, from strings the server keeps as
    // long as the daemon.
    const bool tls = !s->certPem_.empty();
    if (tls)
        flags |= MHD_USE_TLS;
    // The options list ends with MHD_OPTION_END; TLS adds its two before it.
    s->daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Handler::Call, s.get(), MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_THREAD_POOL_SIZE, kThreads, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, kPerClient, MHD_OPTION_CONNECTION_LIMIT, kConnections,
        tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, s->keyPem_.c_str(),
        MHD_OPTION_HTTPS_MEM_CERT, s->certPem_.c_str(), MHD_OPTION_END);
    if (!s->daemon_) {
        ::close(fd);
        error = "cannot serve on " + settings.listen;
        if (tls) {
            error += ": GnuTLS refuses the certificate or the key of the web configuration";
            badTls = true;
        }
        return nullptr;
    }
    return s;
}

// crypt_r takes method, cost and salt from the stored hash, so the right password gives back that
// same text. An unknown user who sends the first configured user's password makes same true and is
// still refused by the last test.
bool MetricsServer::PasswordMatches(const std::map<std::string, std::string>& users,
                                    const std::string& user, const std::string& password) {
    if (users.empty())
        return false;
    const auto it = users.find(user);
    // An unknown user costs one hash too, against a configured one, and is refused.
    const std::string& hash = it != users.end() ? it->second : users.begin()->second;
    // The work area is large, so it goes on the heap; each call has its own because threads may
    // hash side by side.
    auto data = std::make_unique<crypt_data>();
    const char* made = ::crypt_r(password.c_str(), hash.c_str(), data.get());
    const bool same = made && made[0] != '*' && SameText(made, hash);
    return same && it != users.end();
}

PasswordCheck::PasswordCheck(std::map<std::string, std::string> users) : users_(std::move(users)) {}

// Tries the kept digest first and falls back to the slow hash. The mutex covers the map but not
// the hashing, so one slow check does not hold up the others; two threads may both hash a user's
// first request and store the same digest.
bool PasswordCheck::Matches(const std::string& user, const std::string& password) {
    std::string digest(32, '\0');
    // A failed digest empties the string, which turns off both lookup and store; the slow check
    // still decides.
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, password.data(), password.size(), digest.data()) != 0)
        digest.clear();
    if (!digest.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = matched_.find(user);
        if (it != matched_.end() && SameText(it->second, digest))
            return true;
    }
    if (!MetricsServer::PasswordMatches(users_, user, password))
        return false;
    if (!digest.empty()) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Reached only after a match, so the map grows no larger than the list of users, and a
        // wrong password leaves the kept digest alone.
        matched_[user] = digest;
    }
    return true;
}

bool MetricsServer::Answer(MHD_Connection* c, const char* url, const char* method) {
    const std::string m = method;
    if (m != MHD_HTTP_METHOD_GET && m != MHD_HTTP_METHOD_HEAD)
        return Queue(c, MHD_HTTP_METHOD_NOT_ALLOWED, "only GET\n", "text/plain");
    if (!users_.empty()) {
        char* password = nullptr;
        char* user = MHD_basic_auth_get_username_password(c, &password);
        const bool ok = user && password && users_.Matches(user, password);
        MHD_free(user);
        MHD_free(password);
        if (!ok) {
            const std::string body = "Unauthorized\n";
            MHD_Response* r = MHD_create_response_from_buffer(
                body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_MUST_COPY);
            if (!r)
                return false;
            // This call adds the WWW-Authenticate header with the realm, which makes a browser ask
            // for a password; Queue does not.
            const bool queued = MHD_queue_basic_auth_fail_response(c, kRealm, r) == MHD_YES;
            MHD_destroy_response(r);
            return queued;
        }
    }
    const std::string path = url;
    if (path == "/metrics") {
        std::vector<prometheus::MetricFamily> families;
        for (const auto& source : sources_) {
            auto more = source->Collect();
            families.insert(families.end(), more.begin(), more.end());
        }
        std::ostringstream out;
        prometheus::TextSerializer().Serialize(out, families);
        return Queue(c, MHD_HTTP_OK, out.str(), "text/plain; version=0.0.4; charset=utf-8");
    }
    if (page_) {
        const char* language =
            MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_LANGUAGE);
        // An empty reply means the path is not one of the page's and falls through to the 404
        // below. The page's own errors come back as replies with their status.
        const auto reply = page_->Answer(
            path,
            [c](const char* key) {
                return MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, key);
            },
            language ? language : "");
        if (reply)
            return Queue(c, reply->status, reply->body, reply->type.c_str(), true);
    } else if (path == "/") {
        return Queue(c, MHD_HTTP_OK,
                     "<html><head><title>tm60ctl serve</title></head><body>"
                     "<a href=\"/metrics\">Metrics</a></body></html>\n",
                     "text/html; charset=utf-8");
    }
    return Queue(c, MHD_HTTP_NOT_FOUND, "not found\n", "text/plain");
}

} // namespace serve
