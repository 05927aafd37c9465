#include "output.h"

#include "exit_status.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#include <windows.h>
#endif

namespace cli {

namespace {

std::atomic<bool> g_failed{false};
std::atomic<bool> g_closed{false};

// Notes a failed write to stdout; false.
bool StdoutFailed(int err) {
    if (err == EPIPE) {
        g_closed = true;
        return false;
    }
    if (!g_failed.exchange(true))
        WriteFailed("standard output", err);
    return false;
}

} // namespace

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const auto n = ::write(fd, text.data() + done, static_cast<unsigned>(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

bool SyncFile(int fd) {
#ifdef _WIN32
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

bool Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = EACCES;
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// The rename itself on disk; a folder that cannot be synced is no loss of the data.
void SyncFolder(const std::string& folder) {
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    (void)folder;
#endif
}

} // namespace

bool Out(const std::string& text) {
    if (g_failed || g_closed)
        return false;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::ferror(stdout))
        return StdoutFailed(errno);
    return true;
}

bool FlushOut() {
    if (g_failed || g_closed)
        return false;
    if (std::fflush(stdout) != 0)
        return StdoutFailed(errno);
    return true;
}

bool OutFailed() {
    return g_failed;
}

bool OutClosed() {
    return g_closed;
}

void PrepareOutput() {
#ifdef SIGPIPE
    std::signal(SIGPIPE, SIG_IGN);
#endif
#ifdef SIGXFSZ
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

int FinishOutput(int status) {
    if (!g_failed && !g_closed && std::fflush(stdout) != 0)
        StdoutFailed(errno);
    if (std::fclose(stdout) != 0 && !g_failed && !g_closed)
        StdoutFailed(errno);
#ifdef SIGPIPE
    if (g_closed) {
        std::fflush(stderr);
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
#endif
    if (g_failed && status == kDone)
        return kOutputFailed;
    return status;
}

void WriteFailed(const std::string& file, int err) {
    std::fprintf(stderr, "tm60ctl: cannot write %s: %s\n", file.c_str(), std::strerror(err));
}

bool IsStreamFile(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

namespace {

bool WriteInto(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | kOpenBinary);
    bool ok = fd >= 0 && WriteAll(fd, text);
    int err = errno;
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        WriteFailed(path, err);
    return ok;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const std::string& text) {
    if (IsStreamFile(path))
        return WriteInto(path, text);
    std::error_code ec;
    std::filesystem::path target(path);
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
        const auto resolved = std::filesystem::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temporary;
    int fd = -1;
    for (int i = 0; i < 100 && fd < 0; ++i) {
        temporary = (folder / ("." + target.filename().string() + ".tmp-" +
                               std::to_string(::getpid()) + "-" + std::to_string(i)))
                        .string();
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenBinary, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        WriteFailed(path, errno);
        return false;
    }
    bool ok = WriteAll(fd, text) && SyncFile(fd);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && !Replace(temporary, target.string())) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        WriteFailed(path, err);
        return false;
    }
    SyncFolder(folder.string());
    return true;
}

} // namespace cli
