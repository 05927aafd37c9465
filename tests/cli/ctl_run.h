// tm60ctl run as a child process the way a test needs it: its stdin given, stdout and
// stderr captured through pipes (no file of theirs is subject to a file-size limit), and
// optionally a limit on the files it writes, a reader that goes away, stdout on a file.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct CtlRun {
    int status = -1; // the exit status; -1 when a signal ended it
    int signal = 0;  // the signal that ended it
    std::string out;
    std::string err;
};

struct CtlSetup {
    std::string input;
    std::string stdoutFile;        // stdout opened on this file instead of a pipe
    long long fileSizeLimit = -1;  // RLIMIT_FSIZE in bytes
    bool ignoreSigpipe = false;    // as some parents (service managers, runtimes) leave it
    int closeStdoutAfterLines = 0; // the reader of stdout goes away after these lines
    std::chrono::seconds deadline{60};
    // Changes to the environment: "NAME=VALUE" sets, "NAME" removes. Unless they name
    // XDG_CONFIG_HOME and XDG_CONFIG_DIRS, the window's settings are looked for in an
    // empty folder, never in the user's own or the system's.
    std::vector<std::string> env;
    std::string program; // another program than tm60ctl
    std::string folder;  // the working folder; empty: ours
};

CtlRun RunCtl(const std::vector<std::string>& args, const CtlSetup& setup);

// A fresh empty folder, removed with what it holds when the tests end.
std::string TemporaryFolder();
inline CtlRun RunCtl(const std::vector<std::string>& args, const std::string& input = "") {
    CtlSetup setup;
    setup.input = input;
    return RunCtl(args, setup);
}
