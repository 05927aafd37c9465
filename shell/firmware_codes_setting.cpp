/*
 * Reads each code as text from the stored settings, parses it as a hex word and falls back to the
 * default when that fails.
 */
#include "shell/firmware_codes_setting.h"

#include "device/request_engine.h"
#include "shell/settings_store.h"

namespace settings {

namespace {

std::uint16_t ReadCode(const char* key, std::uint16_t fallback) {
    const std::optional<QString> stored = ReadStored(QString::fromLatin1(key));
    if (!stored)
        return fallback;
    if (const auto code = protocol::ParseCodeWord(stored->toStdString()))
        return *code;
    qCWarning(lcEngine).noquote()
        << QStringLiteral("setting %1 \"%2\" is not a hex word such as 0x5AA5; using %3")
               .arg(QLatin1String(key), *stored,
                    QString::fromStdString(protocol::CodeWordText(fallback)));
    return fallback;
}

} // namespace

protocol::FirmwareCodes ReadFirmwareCodes() {
    // A default-constructed FirmwareCodes carries the defaults. Each member is its own fallback,
    // so a bad value under one key does not affect the other code.
    protocol::FirmwareCodes codes;
    codes.restart = ReadCode(protocol::kRestartCodeKey, codes.restart);
    codes.commReset = ReadCode(protocol::kCommResetCodeKey, codes.commReset);
    return codes;
}

} // namespace settings
