// Runs the built tm60ctl as a user types it, and takes its exit status and output.
#pragma once

#include <string>
#include <vector>

struct CtlRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `env` goes to env(1) before the program ("NAME=VALUE", "-u NAME"). Without it, the
// window's settings are looked for in an empty folder, never the user's own.
CtlRun RunCtl(const std::vector<std::string>& args, const std::string& input = "",
              const std::vector<std::string>& env = {});

// A fresh empty folder, removed with its files at exit.
std::string TemporaryFolder();
