/*
 * Turns the text of a backup into a Backup, or into an error message that names a line.
 * ParseBackup first runs the JSON parser with a callback that notes repeated keys, and then hands
 * the document to Check, which judges names and types and builds the result. The parsed document
 * keeps no positions, so lines are found again in the source text: by byte where one is known,
 * else by searching for the quoted key. A stage that fails sets the error and returns nullopt, so
 * a caller gets no half-filled Backup.
 */
#include "cli/backup.h"

#include "cli/options.h"
#include "protocol/values.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace cli {

namespace {

using json = nlohmann::ordered_json;

} // namespace

int LineOfKey(const std::string& text, const std::string& key) {
    const auto at = text.find("\"" + key + "\"");
    if (at == std::string::npos)
        return 1;
    int line = 1;
    for (std::size_t i = 0; i < at; ++i)
        line += text[i] == '\n';
    return line;
}

namespace {

// The bound on the text's size makes a byte past the end, npos included, count all the newlines
// instead of reading beyond the text.
int LineAtByte(const std::string& text, std::size_t byte) {
    int line = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

// The first number outside strings that a double cannot hold (1e400): its text and byte.
std::pair<std::string, std::size_t> NumberOutOfRange(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // Strings are skipped whole, so digits inside a name or a text are not taken for a number.
        // A backslash skips the character after it, so an escaped quote does not end the string.
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                i += text[i] == '\\';
            ++i;
            continue;
        }
        if (c != '-' && !std::isdigit(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        // In {"id": 1e400} the string ends at byte 4, the number starts at byte 7, and the result
        // is 1e400 with 7.
        std::size_t end = i + 1;
        while (end < text.size() && std::strchr("0123456789.eE+-", text[end]))
            ++end;
        const std::string number = text.substr(i, end - i);
        // strtod leaves errno alone on success, so an old value must be cleared first. ERANGE
        // alone is not enough: a number too small, such as 1e-400, can set it as well, but its
        // result is not infinite.
        errno = 0;
        const double d = std::strtod(number.c_str(), nullptr);
        if (errno == ERANGE && std::isinf(d))
            return {number, i};
        i = end;
    }
    return {std::string(), std::string::npos};
}

// The shape, the format, the names and the types of a parsed backup.
std::optional<Backup> Check(const json& doc, const std::string& text, std::string& error) {
    // Returns nullopt, so that one return statement both sets the message and ends Check with no
    // Backup.
    const auto fault = [&](const std::string& key, const std::string& what) {
        error = "line " + std::to_string(LineOfKey(text, key)) + ": " + what;
        return std::nullopt;
    };
    if (!doc.is_object())
        return fault("", "a backup is one JSON object");
    // Checked before the other keys, so that a file of another format is reported as that and not
    // by its first unknown key.
    const auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || *format != kBackupFormat)
        return fault("format", std::string("\"format\" must be \"") + kBackupFormat + "\"");
    Backup b;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        if (key == "format")
            continue;
        if (key == "model") {
            if (it->is_null())
                continue;
            if (!it->is_string() || ModelIndexOf(it->get<std::string>()) < 0)
                return fault(key, "\"model\" must be one of N, D, H, P, K or null");
            b.modelIndex = ModelIndexOf(it->get<std::string>());
        } else if (key == "id") {
            if (it->is_null())
                continue;
            // The parser keeps a large positive number as unsigned, and converting one above
            // LLONG_MAX to long long would change its value: 9223372036854775807 passes,
            // 9223372036854775808 is refused. 5.0 is refused too, being a floating-point number.
            if (!it->is_number_integer() ||
                (it->is_number_unsigned() &&
                 it->get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)))
                return fault(key, "\"id\" must be a whole number");
            b.id = it->get<long long>();
        } else if (key == "settings") {
            if (!it->is_object())
                return fault(key, "\"settings\" must be an object of name: value");
            for (auto s = it->begin(); s != it->end(); ++s) {
                // Unknown and read-only names end here, so PlanBackup can look up each name again
                // without testing for null.
                const protocol::ValueInfo* v = protocol::ValueNamed(s.key());
                if (!v)
                    return fault(s.key(), "unknown value \"" + s.key() + "\"");
                if (!v->writable())
                    return fault(s.key(), "\"" + s.key() + "\" is not a setting");
                if (s->is_string()) {
                    b.settings.emplace_back(s.key(), s->get<std::string>());
                } else if (s->is_number()) {
                    // The number goes on as text, 0.5 as "0.5", since EncodeValue takes its input
                    // as text.
                    b.settings.emplace_back(s.key(), s->dump());
                } else if (s->is_object()) {
                    // {"code": 12}: a code the tool has no name for, as backup saves it.
                    const auto code = s->find("code");
                    // The object must hold "code" and nothing else, for a value of type Code, with
                    // 0 to 255 in it. The order matters: the integer test comes before get, which
                    // would also convert a fraction.
                    if (v->type != protocol::Type::Code || s->size() != 1 || code == s->end() ||
                        !code->is_number_integer() || code->get<long long>() < 0 ||
                        code->get<long long>() > 0xFF)
                        return fault(s.key(), "\"" + s.key() + "\" must be " +
                                                  (v->type == protocol::Type::Code
                                                       ? "a text, or {\"code\": 0..255}"
                                                       : "a number"));
                    b.settings.emplace_back(s.key(), "code " + code->dump());
                } else {
                    return fault(s.key(), "\"" + s.key() + "\" must be a number or a text");
                }
            }
        } else {
            return fault(key, "unknown key \"" + key + "\"");
        }
    }
    // "format" is known to be there by now, so its line serves for a key that has none. An empty
    // "settings" passes here and is refused by PlanBackup.
    if (doc.find("settings") == doc.end())
        return fault("format", "no \"settings\"");
    return b;
}

} // namespace

std::optional<Backup> ParseBackup(const std::string& text, std::string& error) {
    json doc;
    // A key given twice would silently keep its last value.
    std::vector<std::set<std::string>> keys;
    std::string duplicate;
    // Keeps one set of names for each object still open, the innermost last, so the same name in
    // an outer and an inner object is no duplicate. The first repeated name is kept for the
    // message. Returning true keeps every element in the document.
    const json::parser_callback_t noteKeys = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start)
            keys.emplace_back();
        else if (event == json::parse_event_t::object_end && !keys.empty())
            keys.pop_back();
        else if (event == json::parse_event_t::key && !keys.empty() && duplicate.empty() &&
                 !keys.back().insert(parsed.get<std::string>()).second)
            duplicate = parsed.get<std::string>();
        return true;
    };
    try {
        doc = json::parse(text, noteKeys);
    } catch (const json::parse_error& e) {
        error = "line " + std::to_string(LineAtByte(text, e.byte)) + ": not JSON";
        return std::nullopt;
    } catch (const json::exception&) {
        // A number beyond a double's range; the parser names no place.
        const auto [number, at] = NumberOutOfRange(text);
        error =
            "line " + std::to_string(LineAtByte(text, at)) + ": " +
            (number.empty() ? std::string("a value out of range") : number + " is out of range");
        return std::nullopt;
    }
    // Looked at after the parse, so a syntax error is reported before a repeated key. The line
    // given is that of the second occurrence.
    if (!duplicate.empty()) {
        const std::string quoted = "\"" + duplicate + "\"";
        const auto second = text.find(quoted, text.find(quoted) + quoted.size());
        error =
            "line " + std::to_string(LineAtByte(text, second)) + ": " + quoted + " is given twice";
        return std::nullopt;
    }
    try {
        return Check(doc, text, error);
    } catch (const json::exception& e) {
        error = std::string("line 1: ") + e.what();
        return std::nullopt;
    }
}

} // namespace cli
