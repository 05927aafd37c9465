/*
 * Keeps a CSV log that rows are added to. Open gets a descriptor from OpenToAdd, compares an
 * existing file's first line with the expected header, and gives an empty file that header. Write
 * then appends a row in one go and cuts the file back if it fails. The first failure is printed
 * and sets failed_, which makes later calls of Write return false at once and Close return false
 * without a second message.
 */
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
    for (const std::string& c : cells)
        line += (line.empty() ? "" : ",") + c;
    return line;
}

// Starts with one cell, so an empty line gives one empty cell and "a,,b" gives three. Quotes have
// no meaning here.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells(1);
    for (char c : line)
        if (c == ',')
            cells.emplace_back();
        else
            cells.back() += c;
    return cells;
}

// The first line (without its line end) and whether the file ends in a newline.
bool ReadHead(int fd, std::string& first, bool& endsInNewline) {
    // Stops at the first newline, or once 65536 bytes are held, so that a large file without
    // newlines is not read whole.
    std::string head;
    char buf[4096];
    for (ssize_t n; head.find('\n') == std::string::npos && head.size() < 65536 &&
                    (n = ::read(fd, buf, sizeof buf)) > 0;)
        head.append(buf, static_cast<std::size_t>(n));
    first = head.substr(0, head.find('\n'));
    // Drops the CR of a CRLF line end, which would make the last cell differ from "error".
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    // Stays a newline for an empty file, so that Open gives it a header. The seeks do not disturb
    // later rows: O_APPEND puts each write at the end.
    char last = '\n';
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end > 0 && (::lseek(fd, end - 1, SEEK_SET) < 0 || ::read(fd, &last, 1) != 1))
        return false;
    endsInNewline = last == '\n';
    return true;
}

} // namespace

CsvFile::~CsvFile() {
    if (fd_ >= 0)
        ::close(fd_);
}

// Quotes a cell only when it must: a,b becomes "a,b" and a quote inside is doubled.
std::string CsvFile::Cell(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s)
        q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
}

std::string CsvFile::Header(const std::vector<std::string>& columns) {
    std::vector<std::string> header{"time", "address"};
    header.insert(header.end(), columns.begin(), columns.end());
    header.push_back("error");
    return Join(header);
}

Result<int> CsvFile::OpenToAdd(const std::string& path, bool append, bool& regular) {
    struct stat st {};
    // Any failure of stat counts as a new file; the open below then reports a path that cannot be
    // used.
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // A device or a pipe is a stream: nothing there to overwrite or to go on with.
    regular = !exists || S_ISREG(st.st_mode);
    if (exists && regular && !append)
        return Failure{kUsage,
                       path + " exists; add --append to go on with it, or give another file"};
    // A regular file is also read, for the check of its header; a stream is only written.
    const int fd = ::open(path.c_str(),
                          (regular ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND | kOpenBinary, 0666);
    if (fd < 0)
        return Failure{kOutputFailed, WriteFailedText(path, errno)};
    return fd;
}

Result<std::unique_ptr<CsvFile>> CsvFile::Open(const std::string& path, bool append,
                                               const std::vector<std::string>& columns) {
    std::vector<std::string> header{"time", "address"};
    header.insert(header.end(), columns.begin(), columns.end());
    header.push_back("error");
    bool regular = true;
    const auto fd = CsvFile::OpenToAdd(path, append, regular);
    if (!fd)
        return fd.failure();
    // The object owns the descriptor from here, so each return below closes it through the
    // destructor.
    std::unique_ptr<CsvFile> file(new CsvFile(path, *fd));
    std::string first;
    bool endsInNewline = true;
    if (regular && !ReadHead(*fd, first, endsInNewline))
        return Failure{kOutputFailed, WriteFailedText(path, errno)};
    if (first.empty() && endsInNewline) {
        if (!file->Write(Join(header)))
            return Failure{kOutputFailed, ""}; // reported by the write
        return file;
    }
    const std::vector<std::string> had = Split(first);
    // Three cells are time, address and error with no values between; fewer would also put the
    // iterators below out of range.
    if (had.size() < 3 || had[0] != "time" || had[1] != "address" || had.back() != "error")
        return Failure{kUsage, path + " is not a CSV file of tm60ctl watch (its first line is not "
                                      "time,address,...,error); nothing was written"};
    if (had != header) {
        const std::vector<std::string> hadColumns(had.begin() + 2, had.end() - 1);
        return Failure{kUsage, path + " has the columns " + Join(hadColumns) + ", not " +
                                   Join(columns) +
                                   "; give the same values, or another file; nothing was written"};
    }
    // Held back until the first new row, so that a run that adds none leaves the file as it was.
    if (!endsInNewline)
        file->pending_ = "\n";
    return file;
}

bool CsvFile::Fail(int err) {
    if (!failed_)
        WriteFailed(path_, err);
    failed_ = true;
    return false;
}

bool CsvFile::Write(const std::string& row) {
    if (failed_)
        return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return Fail(errno);
    if (!WriteAll(fd_, pending_ + row + "\n")) {
        // Saved first, as CutTo may change errno.
        const int err = errno;
        // No half row for the next reader to trip on.
        CutTo(fd_, st.st_size);
        return Fail(err);
    }
    pending_.clear();
    return true;
}

bool CsvFile::Close() {
    // fd_ is cleared before the close so that the destructor does not close it again. Call this
    // once: a second call would close -1 and fail.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && !failed_)
        return Fail(errno);
    return !failed_;
}

} // namespace cli
