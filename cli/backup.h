// The backup file: {"format": "tm60-backup/1", "model": ..., "id": ..., "settings":
// {name: value}}, where the settings are the writable values: numbers, texts, and
// {"code": 12} for a code the tool has no name for.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

constexpr const char* kBackupFormat = "tm60-backup/1";

struct Backup {
    int modelIndex = -1; // none recorded
    std::optional<long long> id;
    // In file order: a value's name and its text as a write takes it; a code without a
    // name, saved as {"code": 12}, as "code 12".
    std::vector<std::pair<std::string, std::string>> settings;
};

// Checks the shape, the format, the names and the types; every fault names its line.
std::optional<Backup> ParseBackup(const std::string& text, std::string& error);

// The 1-based line where `"key"` first appears in a backup's text; 1 when it does not.
int LineOfKey(const std::string& text, const std::string& key);

} // namespace cli
