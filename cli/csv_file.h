// watch's CSV file: a header of time, address, the values and error, then one row a
// sample, each written whole or not at all and on disk before the next sample.
#pragma once

#include "cli/result.h"

#include <memory>
#include <string>
#include <vector>

namespace cli {

class CsvFile {
public:
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // Creates `path` with the header of `columns`, or with `append` goes on with a watch
    // CSV of the same columns. Refused when the file exists without `append`, is not a
    // watch CSV, has other columns (2) or cannot be written (5; a failed write of the
    // header has been reported, as every write's).
    static Result<std::unique_ptr<CsvFile>> Open(const std::string& path, bool append,
                                                 const std::vector<std::string>& columns);

    // One row, its newline added; false, with the failure printed once and the file cut
    // back to its last whole row, when it cannot be written.
    bool Write(const std::string& row);
    // False, with the failure printed, when the close reports an error.
    bool Close();

    static std::string Cell(const std::string& text);
    // The header line of `columns`: time,address,...,error.
    static std::string Header(const std::vector<std::string>& columns);

    // Opens a log to add rows to: a new file, an existing one with `append`, or a device
    // or pipe (`regular` false): its descriptor. Refused when the file exists without
    // `append` (2) or cannot be opened (5).
    static Result<int> OpenToAdd(const std::string& path, bool append, bool& regular);

private:
    CsvFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    bool Fail(int err);

    std::string path_;
    int fd_;
    bool failed_ = false;
    std::string pending_; // a newline the file lacked before its first new row
};

} // namespace cli
