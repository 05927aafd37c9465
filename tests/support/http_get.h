// A plain HTTP/1.0 GET (127.0.0.1 unless told), for the metrics endpoint and Prometheus's API; and
// a free TCP port to listen on.
#pragma once

#include <chrono>
#include <string>

struct HttpReply {
    int status = 0; // 0: no connection or no complete answer in time
    std::string body;
};

HttpReply HttpGet(int port, const std::string& path,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
// The same to `host` (a numeric IPv4 or IPv6 address), from the local address `source`
// when one is given.
HttpReply HttpGetAt(const std::string& host, int port, const std::string& path,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10),
                    const std::string& source = "");
// A TCP connection to host:port, from `source` when given; -1 when it cannot be made.
int ConnectTo(const std::string& host, int port, const std::string& source = "");
// A port nothing listens on at the moment of the call.
int FreeTcpPort();
// "a b" as "a%20b": a query string for Prometheus's API.
std::string UrlEncoded(const std::string& text);
