// The backup-file parser and the value texts of tm60ctl: any text is either refused
// with a message or gives writes the window's encoders would give; a decoded word
// encodes back to itself.
#include "cli/backup.h"
#include "protocol/values.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void CheckValueText(const std::string& text) {
    for (const protocol::ValueInfo& v : protocol::Values()) {
        if (!v.writable())
            continue;
        for (int model = protocol::kNoModel; model < protocol::kModelCount; ++model) {
            std::string error;
            const auto w = protocol::EncodeValue(v, text, 1, model, error);
            Require(w.has_value() == error.empty());
            if (!w)
                continue;
            Require(w->address == protocol::RegisterOf(v, model, false).address);
            // What the module would read back, written again, is the same word.
            const protocol::Reading back = protocol::DecodeWord(v, w->word, model, false);
            std::string again;
            const auto w2 = protocol::EncodeValue(v, back.text, 1, model, again);
            Require(w2 && w2->word == w->word);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto backup = cli::ParseBackup(text, error);
    Require(backup.has_value() == error.empty());
    if (backup)
        for (const auto& [name, value] : backup->settings) {
            Require(protocol::ValueNamed(name) != nullptr);
            CheckValueText(value);
        }
    if (size < 64)
        CheckValueText(text);
    return 0;
}
