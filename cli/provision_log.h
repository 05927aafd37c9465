// provision's traceability log: CSV with the header
// time,station,id,model,address,baud,parity,stop_bits,result,detail and one row a module,
// each written whole, flushed and synced before the next module is looked for.
#pragma once

#include "cli/result.h"

#include <memory>
#include <string>
#include <vector>

namespace cli {

struct LogRow {
    std::string time, station, id, model, address, baud, parity, stopBits, result, detail;
};

// The header's columns.
const std::vector<std::string>& LogColumns();
// A row as the file holds it, without its line end.
std::string LogLine(const LogRow& row);
// The rows of a log's text after its header; false, with `error`, when its first line is
// not the header. A last line cut short (no line end, its last line without a line end) is left
// out: it was never reported.
bool ParseLog(const std::string& text, std::vector<LogRow>& rows, std::string& error);

class ProvisionLog {
public:
    ~ProvisionLog();
    ProvisionLog(const ProvisionLog&) = delete;
    ProvisionLog& operator=(const ProvisionLog&) = delete;

    // Creates `path` with the header, or with `append` goes on with a log of the same
    // columns; "-" is stdout. Refused when the file exists without `append`, is no such
    // log (2) or cannot be written (5; a failed write of the header has been reported).
    static Result<std::unique_ptr<ProvisionLog>> Open(const std::string& path, bool append);

    // The rows the log held when it was opened.
    const std::vector<LogRow>& earlier() const { return earlier_; }
    // Appends a row; on disk (or out of stdout's buffer) when it returns true. False, with
    // the failure printed once and the file cut back to its last whole row, when it cannot.
    bool Append(const LogRow& row);
    bool Close();

private:
    ProvisionLog(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    bool WriteLine(const std::string& line);

    std::string path_;
    int fd_; // -1: stdout
    bool failed_ = false;
    std::vector<LogRow> earlier_;
};

} // namespace cli
