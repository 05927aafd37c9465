/*
 * Prints a failure line by line, each with the program's prefix, in one ErrorText call, and hands
 * back the exit status.
 */
#include "cli/result.h"

#include "cli/output.h"

namespace cli {

int Report(const Failure& failure) {
    std::string text;
    for (std::size_t at = 0; at < failure.message.size();) {
        auto end = failure.message.find('\n', at);
        if (end == std::string::npos)
            end = failure.message.size();
        text += "tm60ctl: " + failure.message.substr(at, end - at) + "\n";
        // Steps past the newline, so a trailing one adds no empty line.
        at = end + 1;
    }
    if (!text.empty())
        ErrorText(text);
    return failure.status;
}

int Report(const Status& status) {
    return status ? kDone : Report(status.failure());
}

} // namespace cli
