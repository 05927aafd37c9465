/*
 * Carries text to stdout, stderr and files and turns failures into return values, one message and
 * an exit status. Out and FlushOut share two flags with FinishOutput: once stdout has failed or
 * its reader has gone, later calls return false without writing. PrepareOutput has to run before
 * the first write, since the flags depend on write errors arriving as errno instead of signals,
 * and FinishOutput has to run last, since it closes stdout. File writes go through a temporary
 * file that is synced and renamed, except for devices, pipes and sockets.
 */
#include "cli/output.h"

#include "cli/exit_status.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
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

// Set by the first write error other than EPIPE; it makes FinishOutput turn kDone into
// kOutputFailed.
std::atomic<bool> g_failed{false};
// Set on EPIPE. Kept apart from g_failed because a reader that has gone is not reported and ends
// the process by signal.
std::atomic<bool> g_closed{false};

#ifdef _WIN32
// A console shows the bytes of a narrow write in its own code page (437, 936, ...), so
// "°C" in UTF-8 comes out as "Â°C"; its wide call shows the text as it is.
bool IsConsole(HANDLE h) {
    DWORD mode = 0;
    return h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode) != 0;
}

bool WriteConsoleText(HANDLE h, const std::string& text) {
    if (text.empty())
        return true;
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    if (n <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), n);
    // The text goes out in pieces of at most 8192 wide characters, and a call may take fewer than
    // it was given. A call that writes nothing counts as a failure, or the loop would never end.
    for (std::size_t done = 0; done < wide.size();) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!::WriteConsoleW(h, wide.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

HANDLE ConsoleOf(DWORD which) {
    const HANDLE h = ::GetStdHandle(which);
    return IsConsole(h) ? h : nullptr;
}

const HANDLE g_stdoutConsole = ConsoleOf(STD_OUTPUT_HANDLE);
const HANDLE g_stderrConsole = ConsoleOf(STD_ERROR_HANDLE);
#endif

// Notes a failed write to stdout; false.
bool StdoutFailed(int err) {
    if (err == EPIPE) {
        g_closed = true;
        return false;
    }
    // exchange returns the old value, so the message appears once however many writes fail after
    // it.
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
        // A write of 0 bytes sets no errno, so the reason is filled in here; otherwise the caller
        // would report a stale one.
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SyncFile(int fd) {
#ifdef _WIN32
    return ::_commit(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}

bool CutTo(int fd, off_t size) {
#ifdef _WIN32
    return ::_chsize_s(fd, size) == 0;
#else
    return ::ftruncate(fd, size) == 0;
#endif
}

namespace {

bool Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
    if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    // MoveFileExA leaves its reason in GetLastError, not in errno, and the callers report errno.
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
#ifdef _WIN32
    if (g_stdoutConsole) {
        if (!WriteConsoleText(g_stdoutConsole, text))
            return StdoutFailed(EIO);
        return true;
    }
#endif
    // fwrite mostly fills a buffer, so an error may surface at a later call; ferror catches one
    // left over from before.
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
    // The last buffered bytes go out here, so a full disk may first show at this flush or at the
    // close below. The flags are tested so that a failure already noted is not noted twice.
    if (!g_failed && !g_closed && std::fflush(stdout) != 0)
        StdoutFailed(errno);
    if (std::fclose(stdout) != 0 && !g_failed && !g_closed)
        StdoutFailed(errno);
#ifdef SIGPIPE
    // SIGPIPE has been ignored since PrepareOutput. The default action is put back before the
    // signal is raised, so that the process ends by it and the shell sees the usual status. stderr
    // is flushed first because nothing after this runs.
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

void ErrorText(const std::string& text) {
#ifdef _WIN32
    if (g_stderrConsole) {
        WriteConsoleText(g_stderrConsole, text);
        return;
    }
#endif
    std::fputs(text.c_str(), stderr);
}

void ErrorPrintf(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    // The first vsnprintf uses up its argument list while it measures the length, so the second
    // one needs a copy of its own.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (n > 0) {
        // One byte more than the text, for the terminator vsnprintf writes; the resize below drops
        // it again.
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(n));
        ErrorText(text);
    }
    va_end(again);
}

std::string WriteFailedText(const std::string& file, int err) {
    return "cannot write " + file + ": " + std::strerror(err);
}

void WriteFailed(const std::string& file, int err) {
    ErrorText("tm60ctl: " + WriteFailedText(file, err) + "\n");
}

std::filesystem::path FilePath(const std::string& name) {
    return std::filesystem::u8path(name);
}

std::string FileName(const std::filesystem::path& path) {
    return path.u8string();
}

bool IsStreamFile(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(FilePath(path), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
           !std::filesystem::is_directory(status);
}

namespace {

bool WriteInto(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | kOpenBinary);
    bool ok = fd >= 0 && WriteAll(fd, text);
    // errno is saved before close can overwrite it, so the reason reported is that of the open or
    // the write. An error of close counts only when all went well before it.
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
    std::filesystem::path target = FilePath(path);
    // The rename would replace the link itself, so the real target takes its place. A link that
    // can't be resolved, such as a dangling one, is left as the target.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) {
        const auto resolved = std::filesystem::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temporary;
    int fd = -1;
    // O_EXCL makes open fail when the name exists, so another writer's temporary file is never
    // reused. The process ID and a counter make up the name; EEXIST leads to the next number, and
    // another error ends the search.
    for (int i = 0; i < 100 && fd < 0; ++i) {
        temporary =
            FileName(folder / FilePath("." + FileName(target.filename()) + ".tmp-" +
                                       std::to_string(::getpid()) + "-" + std::to_string(i)));
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenBinary, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        WriteFailed(path, errno);
        return false;
    }
    // The data must be on disk before the rename, or a crash could leave the new name on an
    // incomplete file.
    bool ok = WriteAll(fd, text) && SyncFile(fd);
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && !Replace(temporary, FileName(target))) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        WriteFailed(path, err);
        return false;
    }
    SyncFolder(FileName(folder));
    return true;
}

} // namespace cli
