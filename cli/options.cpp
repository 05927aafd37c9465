/*
 * Turns option text into model indexes and number lists, and an index back into its letter.
 * Failures come back as values: an empty string, a negative index, or an empty list with `error`
 * set.
 */
#include "cli/options.h"

#include "protocol/register_table.h"

#include <cstdlib>
#include <sstream>

namespace cli {

std::string ModelLetter(int modelIndex) {
    return modelIndex >= 0 && modelIndex < protocol::kModelCount
               ? std::string(1, protocol::kModelLetters[static_cast<std::size_t>(modelIndex)])
               : std::string();
}

int ModelIndexOf(const std::string& letter) {
    if (letter.empty())
        return -1;
    return protocol::ModelIndexOfLetter(letter).value_or(-2);
}

std::vector<int> ParseNumberList(const std::string& text, std::string& error, int lo, int hi,
                                 const char* what) {
    std::vector<int> out;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) {
        // The search starts at the second character, so a leading minus is read as a sign and not
        // as the dash of a range.
        const auto dash = item.find('-', 1);
        char* end = nullptr;
        const long a = std::strtol(item.c_str(), &end, 10);
        long b = a;
        bool ok = end != item.c_str();
        if (dash != std::string::npos) {
            ok = ok && end == item.c_str() + dash;
            b = std::strtol(item.c_str() + dash + 1, &end, 10);
        }
        ok = ok && *end == '\0' && a >= lo && b <= hi && a <= b;
        if (!ok) {
            error = std::string(what) + " takes " + std::to_string(lo) + " to " +
                    std::to_string(hi) + " in a list such as 1,5,10-20, not \"" + item + "\"";
            return {};
        }
        // "10-12" gives a = 10 and b = 12 and adds 10, 11 and 12. Duplicates and the order given
        // are kept, so a caller that needs a sorted set makes it itself.
        for (long n = a; n <= b; ++n)
            out.push_back(static_cast<int>(n));
    }
    if (out.empty())
        error = std::string(what) + " is empty";
    return out;
}

} // namespace cli
