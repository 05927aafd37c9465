// Starts a program with some of its file descriptors opened on files, as a test's child.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <unistd.h> // environ
#include <vector>

struct SpawnRedirect {
    int fd;           // 1 or 2
    std::string path; // opened in the child
    int flags;        // O_WRONLY | ...
};

// The child's pid, or -1 when it could not be started. argv[0] is the program's path.
inline pid_t SpawnChild(std::vector<std::string> argv,
                        const std::vector<SpawnRedirect>& redirects) {
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const SpawnRedirect& r : redirects)
        posix_spawn_file_actions_addopen(&actions, r.fd, r.path.c_str(), r.flags, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
