// A raw pseudo-terminal pair: the slave path stands in for a serial device, the test
// plays the far end on the master descriptor.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }

    void Write(const std::vector<unsigned char>& bytes);
    // Reads until `count` bytes have arrived or the deadline passes.
    std::vector<unsigned char> Read(std::size_t count, std::chrono::milliseconds deadline);

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
