/*
 * Turns the text of a polled line and of a listen address into checked values, and explains a
 * refusal through `error`. ParseServeLine cuts the text at its last '=' and the part before that
 * at its last '@', has ParseFraming read the framing and ParseNumberList the addresses, and
 * returns a line only after the last check. No state is kept between calls.
 */
#include "serve/serve_line.h"

#include "protocol/register_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace serve {

using cli::ParseNumberList;

namespace {

// The cast matters: isdigit is undefined for a negative char. An empty string is refused, so the
// atoi calls below get at least one digit.
bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

} // namespace

// The module has 8 data bits only.
bool ParseFraming(const std::string& f, Options& o) {
    // The length is tested first, so the three indexes exist. On false, `o` is left as it was.
    if (f.size() != 3 || f[0] != '8' || (f[2] != '1' && f[2] != '2'))
        return false;
    switch (std::toupper(static_cast<unsigned char>(f[1]))) {
    case 'N':
        o.parity = "none";
        break;
    case 'E':
        o.parity = "even";
        break;
    case 'O':
        o.parity = "odd";
        break;
    default:
        return false;
    }
    o.stopBits = f[2] - '0';
    return true;
}

std::optional<ServeLine> ParseServeLine(const std::string& text, const Options& global,
                                        std::string& error) {
    const std::string form = " (--line PORT[@BAUD[/8N1]]=ADDRESSES, such as /dev/ttyUSB0=1-8 "
                             "or /dev/ttyUSB1@19200/8E1=1,2)";
    const auto equals = text.rfind('=');
    if (equals == std::string::npos) {
        error = "--line " + text + " has no addresses" + form;
        return std::nullopt;
    }
    ServeLine line;
    // The global options go in first, so a rate or framing absent from the text keeps its global
    // value.
    line.o = global;
    std::string port = text.substr(0, equals);
    const auto at = port.rfind('@');
    if (at != std::string::npos) {
        const std::string setting = port.substr(at + 1);
        port.resize(at);
        // Without a slash, substr up to npos takes the whole setting as the rate: "19200/8E1"
        // gives 19200 and 8E1, "19200" only the rate.
        const auto slash = setting.find('/');
        const std::string baud = setting.substr(0, slash);
        const bool framed =
            slash == std::string::npos || ParseFraming(setting.substr(slash + 1), line.o);
        // At most six digits keeps atoi within int; the digit test has to come before it.
        if (!AllDigits(baud) || baud.size() > 6 || std::atoi(baud.c_str()) <= 0 || !framed) {
            error = "--line " + text + ": \"" + setting +
                    "\" is not a rate and framing such as 19200 or 19200/8E1" + form;
            return std::nullopt;
        }
        line.o.baud = std::atoi(baud.c_str());
        if (!protocol::BaudCodeOf(line.o.baud)) {
            error = "--line " + text + ": the module has no rate " + baud;
            return std::nullopt;
        }
        if (port.rfind("tcp://", 0) == 0) {
            error = "--line " + text + ": a gateway has no rate or framing" + form;
            return std::nullopt;
        }
    }
    if (port.empty()) {
        error = "--line " + text + " has no port" + form;
        return std::nullopt;
    }
    line.port = port;
    line.o.port = port;
    line.addresses = ParseNumberList(text.substr(equals + 1), error, 0, protocol::kLastStation,
                                     ("--line " + port).c_str());
    // An empty list is the sign of failure here; `error` was handed to the parser for the message.
    if (line.addresses.empty())
        return std::nullopt;
    if (std::find(line.addresses.begin(), line.addresses.end(), 0) != line.addresses.end()) {
        error =
            "--line " + text + ": address 0 is refused: every module on the line would answer it";
        return std::nullopt;
    }
    // Modules follow the order of the addresses, so both vectors share an index.
    for (int address : line.addresses) {
        ServeModule m;
        m.address = address;
        line.modules.push_back(std::move(m));
    }
    // Sorting a copy brings duplicates together and leaves the polling list in its given order:
    // 2,1,2 becomes 1,2,2.
    std::vector<int> sorted = line.addresses;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
        error = "--line " + text + " names an address twice";
        return std::nullopt;
    }
    return line;
}

bool CheckListenAddress(const std::string& text, std::string& error) {
    // The last colon parts host and port, so "[::1]:9860" gives "[::1]" and "9860". Without a
    // colon both stay empty and are refused.
    const auto colon = text.rfind(':');
    const std::string host = colon == std::string::npos ? std::string() : text.substr(0, colon);
    const std::string port = colon == std::string::npos ? std::string() : text.substr(colon + 1);
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    // A colon in the host needs the brackets: "::1:9860" is refused.
    const bool hostOk = !host.empty() && host.find(',') == std::string::npos &&
                        (bracketed || host.find(':') == std::string::npos);
    if (!hostOk || !AllDigits(port) || port.size() > 5 || std::atoi(port.c_str()) < 1 ||
        std::atoi(port.c_str()) > 65535) {
        error =
            "--listen takes HOST:PORT, such as 127.0.0.1:9860 or [::1]:9860, not \"" + text + "\"";
        return false;
    }
    return true;
}

} // namespace serve
