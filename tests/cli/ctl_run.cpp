/*
 * Runs a program as a child process, feeds its stdin and gathers its output until both pipes end
 * or the deadline passes, then reports its exit status or signal. The argument and environment
 * arrays are built before the fork, so the child only has to arrange its descriptors, limits and
 * signals before execve. Temporary folders, including the empty one that stands in for the user's
 * settings, are kept in one static list and removed at normal exit.
 */
#include "tests/cli/ctl_run.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The error_code overload keeps a failed removal from throwing out of the destructor, which would
// end the process.
struct Folders {
    std::vector<std::string> made;
    ~Folders() {
        for (const std::string& f : made) {
            std::error_code ec;
            std::filesystem::remove_all(f, ec);
        }
    }
};

// The child's environment: ours with the setup's changes.
std::vector<std::string> Environment(const CtlSetup& setup) {
    static const std::string emptyConfig = TemporaryFolder();
    std::vector<std::string> changes{"XDG_CONFIG_HOME=" + emptyConfig,
                                     "XDG_CONFIG_DIRS=" + emptyConfig};
    // The setup's changes come after the defaults and are applied in order, so a later entry for
    // the same name wins.
    changes.insert(changes.end(), setup.env.begin(), setup.env.end());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; }),
                  env.end());
        // "HOME=" leaves an empty variable, while "HOME" only removes it.
        if (change.find('=') != std::string::npos)
            env.push_back(change);
    }
    return env;
}

} // namespace

std::string TemporaryFolder() {
    static Folders folders;
    // A writable array, because mkdtemp replaces the X's in place.
    char name[] = "/tmp/tm60ctl-test-XXXXXX";
    if (!::mkdtemp(name))
        return {};
    folders.made.push_back(name);
    return name;
}

CtlRun RunCtl(const std::vector<std::string>& args, const CtlSetup& setup) {
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0)
        return {};
    std::vector<std::string> argv{setup.program.empty() ? TM60CTL_PATH : setup.program};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> env = Environment(setup);
    std::vector<char*> cenv;
    for (auto& e : env)
        cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        if (setup.stdoutFile.empty()) {
            ::dup2(out[1], 1);
        } else {
            const int fd = ::open(setup.stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
        }
        ::dup2(err[1], 2);
        // The copies on 0 to 2 remain. A write end of its own stdin left open would keep the child
        // from ever seeing the end of its input.
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        if (setup.fileSizeLimit >= 0) {
            const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                               static_cast<rlim_t>(setup.fileSizeLimit)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // An ignored signal stays ignored across execve, and the parent ignores SIGPIPE below, so
        // the child's handling must be set explicitly.
        std::signal(SIGPIPE, setup.ignoreSigpipe ? SIG_IGN : SIG_DFL);
        // _exit skips static destructors; with exit the child would delete the parent's temporary
        // folders.
        if (!setup.folder.empty() && ::chdir(setup.folder.c_str()) != 0)
            ::_exit(127);
        ::execve(cargv[0], cargv.data(), cenv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    std::signal(SIGPIPE, SIG_IGN); // the child may leave before reading its input
    if (!setup.input.empty())
        (void)!::write(in[1], setup.input.data(), setup.input.size());
    ::close(in[1]);

    CtlRun r;
    const auto until = std::chrono::steady_clock::now() + setup.deadline;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&r.out, &r.err};
    while ((fds[0].fd >= 0 || fds[1].fd >= 0) && std::chrono::steady_clock::now() < until) {
        if (::poll(fds, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP counts too: a closed pipe with nothing left may report only that, and the
            // read of 0 bytes is what ends the stream.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                continue;
            }
            sinks[i]->append(buf, static_cast<std::size_t>(n));
            if (i == 0 && setup.closeStdoutAfterLines > 0 &&
                std::count(r.out.begin(), r.out.end(), '\n') >= setup.closeStdoutAfterLines) {
                ::close(fds[0].fd);
                fds[0].fd = -1;
            }
        }
    }
    // A descriptor still open here means that the deadline passed.
    for (const pollfd& p : fds)
        if (p.fd >= 0) {
            ::kill(pid, SIGKILL);
            ::close(p.fd);
        }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return r;
}
