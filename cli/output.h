// tm60ctl's output: every write to stdout and to a file is checked, the last flush and
// close included. A failed write is one line on stderr naming the file and the reason,
// and exit status 5; a closed pipe (tm60ctl watch | head -1) ends the command quietly.
#pragma once

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace cli {

// Writes to stdout; false when stdout failed or its reader has gone, and the command
// should end. The first failure is reported on stderr.
bool Out(const std::string& text);
// Pushes stdout's buffer out, for output a reader waits for line by line.
bool FlushOut();
// Whether a write to stdout failed (not counting a closed pipe).
bool OutFailed();
// Whether stdout's reader has gone.
bool OutClosed();

// Writes to stderr, as fputs and fprintf would. On Windows a console gets the text
// through its wide call, so that it shows as written whatever the console's code page;
// a file or a pipe gets UTF-8, as stdout does.
void ErrorText(const std::string& text);
#if defined(__clang__)
__attribute__((format(printf, 1, 2)))
#elif defined(__GNUC__)
__attribute__((format(gnu_printf, 1, 2)))
#endif
void ErrorPrintf(const char* format, ...);

// Set up at the start of main: a closed pipe and a file-size limit come back as errors
// from the write instead of signals that end the process mid-row.
void PrepareOutput();
// At the end of main: flushes and closes stdout; the status to exit with (5 when
// output was lost and the command had otherwise succeeded). A closed pipe ends the
// process by SIGPIPE, as standard tools do.
int FinishOutput(int status);

// The open flag that keeps Windows from translating line ends; 0 elsewhere.
#ifdef O_BINARY
constexpr int kOpenBinary = O_BINARY;
#else
constexpr int kOpenBinary = 0;
#endif

// Writes all of `text` to a descriptor; false, with errno set, when it cannot.
bool WriteAll(int fd, const std::string& text);
// The descriptor's data on disk; false when the system says it is not.
bool SyncFile(int fd);
// Cuts the file back to `size` bytes, as after a write that failed half-way.
bool CutTo(int fd, off_t size);

// "cannot write FILE: reason", on stderr or as text.
void WriteFailed(const std::string& file, int err);
std::string WriteFailedText(const std::string& file, int err);

// A file name as tm60ctl takes it (UTF-8: on Windows the program's manifest makes UTF-8
// its code page) and back. std::filesystem reads a narrow name in the C library's locale.
std::filesystem::path FilePath(const std::string& name);
std::string FileName(const std::filesystem::path& path);

// Whether `path` is a device, a pipe or a socket (a link to one included): written into
// as it is, since it holds no earlier file to keep.
bool IsStreamFile(const std::string& path);

// Writes `text` to `path` whole or not at all: a temporary file in the same folder,
// written, synced and closed, then renamed over `path`. False, with the failure
// reported, when any step fails; then `path` is left as it was. A symbolic link is
// followed, so that its target gets the text; a device, a pipe or a socket is written
// into, never replaced by a plain file.
bool WriteFileAtomically(const std::string& path, const std::string& text);

} // namespace cli
