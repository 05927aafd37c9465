#include "backup.h"

#include "options.h"
#include "values.h"

#include <nlohmann/json.hpp>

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

int LineAtByte(const std::string& text, std::size_t byte) {
    int line = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i)
        line += text[i] == '\n';
    return line;
}

} // namespace

std::optional<Backup> ParseBackup(const std::string& text, std::string& error) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        error = "line " + std::to_string(LineAtByte(text, e.byte)) + ": not JSON";
        return std::nullopt;
    }
    const auto fault = [&](const std::string& key, const std::string& what) {
        error = "line " + std::to_string(LineOfKey(text, key)) + ": " + what;
        return std::nullopt;
    };
    if (!doc.is_object())
        return fault("", "a backup is one JSON object");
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
            if (!it->is_number_integer())
                return fault(key, "\"id\" must be a whole number");
            b.id = it->get<long long>();
        } else if (key == "settings") {
            if (!it->is_object())
                return fault(key, "\"settings\" must be an object of name: value");
            for (auto s = it->begin(); s != it->end(); ++s) {
                const protocol::ValueInfo* v = protocol::ValueNamed(s.key());
                if (!v)
                    return fault(s.key(), "unknown value \"" + s.key() + "\"");
                if (!v->writable())
                    return fault(s.key(), "\"" + s.key() + "\" is not a setting");
                if (s->is_string())
                    b.settings.emplace_back(s.key(), s->get<std::string>());
                else if (s->is_number())
                    b.settings.emplace_back(s.key(), s->dump());
                else
                    return fault(s.key(), "\"" + s.key() + "\" must be a number or a text");
            }
        } else {
            return fault(key, "unknown key \"" + key + "\"");
        }
    }
    if (doc.find("settings") == doc.end())
        return fault("format", "no \"settings\"");
    return b;
}

} // namespace cli
