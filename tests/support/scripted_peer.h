// A module on the scripted library: it answers a write on one port at one line code
// with a fixed reply, byte by byte at the line's pace, after a short turnaround.
#pragma once

#include "serial/line_tables.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_serial_library.h"

#include <cmath>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

class ScriptedPeer {
public:
    static constexpr int kTurnaroundMs = 5;

    ScriptedPeer(FakeSerialLibrary& lib, FakeClock& clock) : lib_(lib), clock_(clock) {
        lib_.onWrite = [this](int port, int code, const std::vector<char>& bytes) {
            OnWrite(port, code, bytes);
        };
    }

    void AnswerAt(int port, std::int32_t baud, std::vector<unsigned char> reply) {
        port_ = port;
        baud_ = baud;
        reply_ = std::move(reply);
    }

    // Moves the bytes that are due onto the line; a closed port loses them.
    void Pump() {
        while (!pending_.empty() && pending_.front().first <= clock_.now) {
            const char b = pending_.front().second;
            pending_.pop_front();
            if (!lib_.isOpen.count(port_))
                continue;
            if (lib_.incoming.empty())
                lib_.incoming.emplace_back();
            lib_.incoming.back().push_back(b);
        }
    }

    int answers = 0;

private:
    void OnWrite(int port, int code, const std::vector<char>& bytes) {
        if (port != port_ || code != line::BaudToCode(baud_))
            return;
        ++answers;
        const double byteMs = 10000.0 / baud_;
        double t = clock_.now + bytes.size() * byteMs + kTurnaroundMs;
        for (unsigned char b : reply_) {
            t += byteMs;
            pending_.emplace_back(static_cast<std::uint32_t>(std::ceil(t)), static_cast<char>(b));
        }
    }

    FakeSerialLibrary& lib_;
    FakeClock& clock_;
    int port_ = 0;
    std::int32_t baud_ = 0;
    std::vector<unsigned char> reply_;
    std::deque<std::pair<std::uint32_t, char>> pending_;
};
