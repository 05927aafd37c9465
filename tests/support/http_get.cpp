/*
 * Fetches one page over a plain socket and reports a failure as a reply with status 0. HttpGet
 * goes through HttpGetAt, which takes its socket from ConnectTo, sends the request, collects bytes
 * until the server closes and then splits status from body. FreeTcpPort and UrlEncoded are
 * independent helpers.
 */
#include "tests/support/http_get.h"

#include <arpa/inet.h>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

} // namespace

int ConnectTo(const std::string& host, int port, const std::string& source) {
    sockaddr_storage to{}, from{};
    socklen_t length = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&to);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&to);
    // inet_pton takes numeric addresses only, so a name such as "localhost" ends in -1 without any
    // lookup.
    if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v4;
    } else if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(port));
        length = sizeof *v6;
    } else {
        return -1;
    }
    const int fd = ::socket(to.ss_family, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (!source.empty()) {
        // The source must be of the host's address family; its port stays 0, so the system picks
        // one.
        from.ss_family = to.ss_family;
        void* at = to.ss_family == AF_INET
                       ? static_cast<void*>(&reinterpret_cast<sockaddr_in*>(&from)->sin_addr)
                       : static_cast<void*>(&reinterpret_cast<sockaddr_in6*>(&from)->sin6_addr);
        if (::inet_pton(to.ss_family, source.c_str(), at) != 1 ||
            ::bind(fd, reinterpret_cast<const sockaddr*>(&from), length) != 0) {
            ::close(fd);
            return -1;
        }
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), length) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

HttpReply HttpGet(int port, const std::string& path, std::chrono::milliseconds timeout) {
    return HttpGetAt("127.0.0.1", port, path, timeout);
}

HttpReply HttpGetAt(const std::string& host, int port, const std::string& path,
                    std::chrono::milliseconds timeout, const std::string& source) {
    HttpReply reply;
    // A fixed end time, not a limit per read: with 10 s given and 9 s gone, the next poll waits at
    // most 1 s, however often bytes trickle in.
    const auto until = std::chrono::steady_clock::now() + timeout;
    const int fd = ConnectTo(host, port, source);
    if (fd < 0)
        return reply;
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n";
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that
    // would end the test.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return reply;
    }
    std::string raw;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            ::close(fd);
            return reply;
        }
        char buf[8192];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0) {
            ::close(fd);
            return reply;
        }
        // An HTTP/1.0 server closes after the body, so end of stream marks the end of the answer
        // and Content-Length is not read.
        if (n == 0)
            break;
        raw.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const auto headerEnd = raw.find("\r\n\r\n");
    // %*s skips the version, so "HTTP/1.1 200 OK" yields 200.
    if (headerEnd == std::string::npos ||
        std::sscanf(raw.c_str(), "HTTP/%*s %d", &reply.status) != 1)
        return HttpReply{};
    reply.body = raw.substr(headerEnd + 4);
    return reply;
}

int FreeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    int port = 0;
    // Binding to port 0 makes the system choose a free port, which getsockname reads back; 0 is
    // returned if either fails.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

std::string UrlEncoded(const std::string& text) {
    std::string out;
    // unsigned char keeps bytes above 127 valid for isalnum and prints them as two digits, such as
    // "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}
