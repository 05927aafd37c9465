// The control file: fault flags that replace the running ones whenever the file
// changes, so tests can switch faults while the simulator runs.
#pragma once

#include "tools/tm60-sim/sim_options.h"

#include <optional>
#include <string>
#include <sys/stat.h>

class ControlFile {
public:
    explicit ControlFile(std::string path) : path_(std::move(path)) {}

    // Takes note of the file as it stands: it does not override the command line.
    void Prime() { (void)Changed(); }

    // The new faults when the file changed since the last look and parses; a file
    // that does not parse is reported on stderr and ignored.
    std::optional<Faults> Poll(bool verbose);

private:
    bool Changed();

    std::string path_;
    struct timespec stamp_ {};
    off_t size_ = -1;
    ino_t inode_ = 0;
};
