// Scripted serial library for unit tests: every call is recorded as text, results
// and received bytes are set by the test.
#pragma once

#include "serial/serial_library.h"

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// The result fields are returned as they stand, and no call checks that the port was opened first.
// Settings and time-outs are kept per port, but incoming is one queue shared by every port.
class FakeSerialLibrary : public SerialLibrary {
public:
    std::set<int> openable{1};
    int ioctlResult = 0;
    int flowResult = 0;
    int dtrResult = 0;
    int rtsResult = 0;
    int baud = 9600;
    // Bytes the next write reports as written; -1 writes everything.
    int writeCount = -1;

    // Entries look like "sio_ioctl(1,13,3)", in call order; sio_read is the one call that adds
    // none.
    std::vector<std::string> calls;
    std::vector<std::vector<char>> written;
    // Time-out in force at each write.
    std::vector<int> timeoutAtWrite;
    std::map<int, int> writeTimeout;
    std::set<int> isOpen;
    // One entry per sio_read call that finds data.
    std::deque<std::vector<char>> incoming;
    // Line code last set on each port by sio_ioctl.
    std::map<int, int> baudCode;
    // Called after each write, with the port, its line code and the bytes: a scripted
    // peer answers from here.
    std::function<void(int port, int baudCode, const std::vector<char>& bytes)> onWrite;

    void Deliver(const std::vector<unsigned char>& bytes) {
        incoming.emplace_back(bytes.begin(), bytes.end());
    }
    // Matches from the start of an entry: "sio_write(1" also finds port 12, while "sio_write(1,"
    // finds port 1 alone.
    bool Called(const std::string& prefix) const {
        for (const auto& c : calls)
            if (c.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    int sio_open(int port) override {
        calls.push_back("sio_open(" + std::to_string(port) + ")");
        // The attempt is already in calls, so a refused open still shows there, but the port is
        // not added to isOpen.
        if (!openable.count(port))
            return sio::SIO_BADPORT;
        isOpen.insert(port);
        return 0;
    }
    int sio_close(int port) override {
        calls.push_back("sio_close(" + std::to_string(port) + ")");
        isOpen.erase(port);
        return 0;
    }
    int sio_ioctl(int port, int b, int mode) override {
        calls.push_back("sio_ioctl(" + std::to_string(port) + "," + std::to_string(b) + "," +
                        std::to_string(mode) + ")");
        // Stored even when ioctlResult reports a failure.
        baudCode[port] = b;
        return ioctlResult;
    }
    int sio_flowctrl(int port, int mode) override {
        calls.push_back("sio_flowctrl(" + std::to_string(port) + "," + std::to_string(mode) + ")");
        return flowResult;
    }
    int sio_DTR(int port, int mode) override {
        calls.push_back("sio_DTR(" + std::to_string(port) + "," + std::to_string(mode) + ")");
        return dtrResult;
    }
    int sio_RTS(int port, int mode) override {
        calls.push_back("sio_RTS(" + std::to_string(port) + "," + std::to_string(mode) + ")");
        return rtsResult;
    }
    int sio_getbaud(int port) override {
        calls.push_back("sio_getbaud(" + std::to_string(port) + ")");
        return baud;
    }
    int sio_SetWriteTimeouts(int port, int t) override {
        calls.push_back("sio_SetWriteTimeouts(" + std::to_string(port) + "," + std::to_string(t) +
                        ")");
        writeTimeout[port] = t;
        return 0;
    }
    int sio_GetWriteTimeouts(int port, int& t) override {
        calls.push_back("sio_GetWriteTimeouts(" + std::to_string(port) + ")");
        // A port whose time-out was never set reads as 0, since operator[] creates the entry.
        t = writeTimeout[port];
        return 0;
    }
    int sio_write(int port, const char* buf, int len) override {
        calls.push_back("sio_write(" + std::to_string(port) + "," + std::to_string(len) + ")");
        written.emplace_back(buf, buf + len);
        timeoutAtWrite.push_back(writeTimeout[port]);
        // Runs before sio_write returns, with the bytes already in written, so a reply passed to
        // Deliver here is waiting for the next sio_read.
        if (onWrite)
            onWrite(port, baudCode[port], written.back());
        // writeCount changes only the reported number: with 3 set, an 8-byte write returns 3 while
        // written holds all 8.
        return writeCount < 0 ? len : writeCount;
    }
    int sio_read(int port, char* buf, int len) override {
        (void)port;
        if (incoming.empty())
            return 0;
        std::vector<char>& chunk = incoming.front();
        // One read never joins two chunks, and a chunk longer than len is spread over several: 10
        // bytes read with len 4 come as 4, 4 and 2.
        const int n = std::min<int>(len, static_cast<int>(chunk.size()));
        std::copy(chunk.begin(), chunk.begin() + n, buf);
        chunk.erase(chunk.begin(), chunk.begin() + n);
        if (chunk.empty())
            incoming.pop_front();
        return n;
    }
};
