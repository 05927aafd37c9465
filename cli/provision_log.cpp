/*
 * Reads and writes a CSV log whose rows all carry the same ten cells in one fixed order. Open
 * takes the target, checks an existing log's header, keeps its rows in earlier_ and leaves the log
 * ready for Append, which sends each row through WriteLine, as the header is. The first failed
 * write sets failed_, after which nothing more is written and Close returns false. Append must not
 * follow Close, because Close sets fd_ to -1, the value that means stdout.
 */
#include "cli/provision_log.h"

#include "cli/csv_file.h"
#include "cli/exit_status.h"
#include "cli/output.h"
#include "cli/value_io.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

namespace cli {

namespace {

std::string Join(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i)
        line += (i ? "," : "") + CsvFile::Cell(cells[i]);
    return line;
}

// The cells of the line starting at `at`, quotes undone; `at` moves past its line end.
// False when the text ends inside it without a line end.
bool SplitLine(const std::string& text, std::size_t& at, std::vector<std::string>& cells) {
    // Starts with one empty cell, so a blank line gives a single empty cell rather than none.
    cells.assign(1, std::string());
    bool quoted = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (quoted) {
            // A doubled quote inside quotes stands for one: "a,""b""" becomes the single cell
            // a,"b".
            if (c == '"' && at + 1 < text.size() && text[at + 1] == '"')
                cells.back() += text[++at];
            else if (c == '"')
                quoted = false;
            else
                cells.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c == '\n') {
            ++at;
            if (!cells.back().empty() && cells.back().back() == '\r')
                cells.back().pop_back();
            return true;
        } else {
            cells.back() += c;
        }
    }
    return false;
}

// Indexes without a check, so the caller makes sure there are ten cells; their order is that of
// LogRow's members.
LogRow RowOf(const std::vector<std::string>& c) {
    return LogRow{c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9]};
}

} // namespace

// This order must match LogLine, RowOf and LogRow: ParseLog compares a file's header with it cell
// by cell, so a changed name or order makes existing logs refused.
const std::vector<std::string>& LogColumns() {
    static const std::vector<std::string> columns{"time",    "station", "id",     "model",
                                                  "address", "baud",    "parity", "stop_bits",
                                                  "result",  "detail"};
    return columns;
}

std::string LogLine(const LogRow& r) {
    return Join({r.time, r.station, r.id, r.model, r.address, r.baud, r.parity, r.stopBits,
                 r.result, r.detail});
}

bool ParseLog(const std::string& text, std::vector<LogRow>& rows, std::string& error) {
    std::size_t at = 0;
    std::vector<std::string> cells;
    const bool whole = SplitLine(text, at, cells);
    if (cells != LogColumns()) {
        error = "its first line is not " + Join(LogColumns());
        return false;
    }
    // A complete header that lacks only its line end passes the comparison; there are no rows yet,
    // and Open writes the header again.
    if (!whole)
        return true;
    while (at < text.size()) {
        if (!SplitLine(text, at, cells))
            break; // cut short: never reported
        if (cells.size() == LogColumns().size())
            rows.push_back(RowOf(cells));
        else if (!(cells.size() == 1 && cells[0].empty())) {
            // Blank lines are skipped, but any other cell count refuses the whole log.
            error = "a row has " + std::to_string(cells.size()) + " cells, not " +
                    std::to_string(LogColumns().size());
            return false;
        }
    }
    return true;
}

// Closes the descriptor on Open's early returns too; stdout, held as -1, is left alone.
ProvisionLog::~ProvisionLog() {
    if (fd_ >= 0)
        ::close(fd_);
}

Result<std::unique_ptr<ProvisionLog>> ProvisionLog::Open(const std::string& path, bool append) {
    // A failed write of the header has been reported by the write.
    const Failure headerLost{kOutputFailed, ""};
    if (path == "-") {
        std::unique_ptr<ProvisionLog> log(new ProvisionLog(path, -1));
        if (!Out(Join(LogColumns()) + "\n") || !FlushOut())
            return headerLost;
        return log;
    }
    bool regular = true;
    const auto opened = CsvFile::OpenToAdd(path, append, regular);
    if (!opened)
        return opened.failure();
    const int fd = *opened;
    std::unique_ptr<ProvisionLog> log(new ProvisionLog(path, fd));
    std::string text;
    // Anything but a regular file is not read, so text stays empty and it gets a header like a new
    // file.
    if (regular) {
        char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0)
                return Failure{kOutputFailed, WriteFailedText(path, errno)};
            text.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (text.empty()) {
        if (!log->WriteLine(Join(LogColumns()) + "\n"))
            return headerLost;
        return log;
    }
    std::string error;
    if (!ParseLog(text, log->earlier_, error))
        return Failure{kUsage, path + " is not a log of tm60ctl provision (" + error +
                                   "); nothing was sent"};
    if (text.back() != '\n') {
        // A row cut short by a power cut was never reported: it goes.
        const std::size_t end = text.rfind('\n');
        // With no line end at all, the text is just the 65 characters of the header: keep is 0, so
        // the file is emptied and the header written anew.
        const std::size_t keep = end == std::string::npos ? 0 : end + 1;
        if (!CutTo(fd, static_cast<off_t>(keep)) ||
            (keep == 0 && !log->WriteLine(Join(LogColumns()) + "\n"))) {
            // failed_ is set only by WriteLine, which has printed its own failure; otherwise CutTo
            // failed and errno still has to be reported.
            if (keep != 0 || !log->failed_)
                return Failure{kOutputFailed, WriteFailedText(path, errno)};
            return headerLost;
        }
    }
    return log;
}

bool ProvisionLog::Append(const LogRow& row) {
    return WriteLine(LogLine(row) + "\n");
}

bool ProvisionLog::WriteLine(const std::string& line) {
    // Once failed, later calls return at once, so the failure is printed a single time.
    if (failed_)
        return false;
    if (fd_ < 0) {
        if (Out(line) && FlushOut())
            return true;
        failed_ = true;
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !WriteAll(fd_, line) || !SyncFile(fd_)) {
        // Saved first, since CutTo may change errno before the message is made.
        const int err = errno;
        // No half row for the next run to trip on.
        CutTo(fd_, st.st_size);
        WriteFailed(path_, err);
        failed_ = true;
        return false;
    }
    return true;
}

bool ProvisionLog::Close() {
    if (fd_ < 0)
        return !failed_;
    const int fd = fd_;
    // Cleared before closing so that the destructor, or a second Close, doesn't close the same
    // descriptor again.
    fd_ = -1;
    if (::close(fd) != 0 && !failed_) {
        WriteFailed(path_, errno);
        failed_ = true;
    }
    return !failed_;
}

} // namespace cli
