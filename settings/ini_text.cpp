/*
 * Finds the value of one key in one section of an INI text in the form QSettings writes. IniValue
 * walks the joined lines from Lines, remembers the current section, and compares decoded names. A
 * matching value goes through Unescaped and then Typed, in this order, because the "@" forms can
 * only be recognised once quotes and escapes are gone.
 */
#include "settings/ini_text.h"

#include "codec/frame_codec.h"

#include <cstdlib>
#include <vector>

namespace settings {

namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// A string of blanks alone gives an empty one, as both ends meet.
std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && Blank(s[a]))
        ++a;
    while (b > a && Blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Three bytes are enough because no caller passes more than 0xFFFF. 0x20AC, for example, becomes
// E2 82 AC.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | ((cp >> 12) & 0x0F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Section and key names: %XX stands for a byte, %UXXXX for a character (QSettings writes
// a key's characters outside ASCII so).
std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The length test keeps all four digits inside the string. 'U' is no hex digit, so this
        // form cannot be mistaken for %XX: "%U00E9" gives the bytes C3 A9.
        if (s[i] == '%' && i + 5 < s.size() && s[i + 1] == 'U' && HexDigit(s[i + 2]) >= 0 &&
            HexDigit(s[i + 3]) >= 0 && HexDigit(s[i + 4]) >= 0 && HexDigit(s[i + 5]) >= 0) {
            unsigned long cp = 0;
            for (std::size_t k = 2; k <= 5; ++k)
                cp = cp * 16 + static_cast<unsigned long>(HexDigit(s[i + k]));
            AppendUtf8(out, cp);
            // Five here and one from the loop pass over all six characters.
            i += 5;
        } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 &&
                   HexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
        } else {
            // A percent sign without valid digits after it stands for itself.
            out += s[i];
        }
    }
    return out;
}

// A value after its '=': quotes, escapes, an unquoted ';' ending it, unquoted commas
// separating list items (joined back with commas), unquoted blanks around items dropped.
std::string Unescaped(const std::string& raw) {
    std::vector<std::string> items(1);
    std::size_t kept = 0; // the current item up to its last quoted, escaped or other character
    bool quoted = false;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        std::string& item = items.back();
        // Leading blanks are dropped at once. Later ones are added without moving `kept`, so they
        // survive only if something follows: " a b  , c" gives "a b,c".
        if (!quoted && Blank(c)) {
            if (!item.empty())
                item += c;
            continue;
        }
        if (c == '"') {
            // The quote itself is not stored, but `kept` moves up below, which protects blanks
            // inside quotes from being cut.
            quoted = !quoted;
        } else if (c == '\\' && i + 1 < raw.size()) {
            const char e = raw[++i];
            switch (e) {
            case 'a':
                item += '\a';
                break;
            case 'b':
                item += '\b';
                break;
            case 'f':
                item += '\f';
                break;
            case 'n':
                item += '\n';
                break;
            case 'r':
                item += '\r';
                break;
            case 't':
                item += '\t';
                break;
            case 'v':
                item += '\v';
                break;
            case '"':
            case '\'':
            case '\\':
            case '?':
                item += e;
                break;
            case 'x': {
                unsigned long cp = 0;
                // Takes as many hex digits as follow and keeps the low 16 bits, the range
                // AppendUtf8 can write. "\x41" gives 'A'.
                while (i + 1 < raw.size() && HexDigit(raw[i + 1]) >= 0)
                    cp = (cp * 16 + static_cast<unsigned long>(HexDigit(raw[++i]))) & 0xFFFF;
                AppendUtf8(item, cp);
                break;
            }
            default:
                if (e >= '0' && e <= '7') {
                    unsigned long cp = static_cast<unsigned long>(e - '0');
                    // At most two more octal digits: "\101" is 64 + 0 + 1 = 65, 'A'.
                    for (int n = 0;
                         n < 2 && i + 1 < raw.size() && raw[i + 1] >= '0' && raw[i + 1] <= '7'; ++n)
                        cp = cp * 8 + static_cast<unsigned long>(raw[++i] - '0');
                    AppendUtf8(item, cp);
                }
                break; // another escaped character stands for nothing
            }
        } else if (!quoted && c == ';') {
            break;
        } else if (!quoted && c == ',') {
            // Cuts the blanks after the item's last kept character.
            item.resize(kept);
            items.emplace_back();
            kept = 0;
            // emplace_back may move the items, which leaves `item` dangling, and `kept` now
            // belongs to the new item; the line after the branches must not run.
            continue;
        } else {
            item += c;
        }
        kept = item.size();
    }
    // The last item ends without a comma, at the end or at a ';', so its trailing blanks are cut
    // here.
    items.back().resize(kept);
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i ? "," : "") + items[i];
    return out;
}

// "@String(x)" and "@ByteArray(x)" hold text; "@@" starts a text with '@'; "@Invalid()"
// is no value.
std::optional<std::string> Typed(const std::string& v) {
    // Tested first, so "@@String(x)" is the text "@String(x)" and is not unwrapped.
    if (v.rfind("@@", 0) == 0)
        return v.substr(1);
    for (const char* prefix : {"@String(", "@ByteArray("}) {
        const std::string p = prefix;
        // "@String(abc)" has 12 characters and the prefix 8, which leaves 12 - 8 - 1 = 3 for
        // "abc".
        if (v.rfind(p, 0) == 0 && v.size() > p.size() && v.back() == ')')
            return v.substr(p.size(), v.size() - p.size() - 1);
    }
    if (v == "@Invalid()")
        return std::nullopt;
    return v;
}

// The lines, continued lines (a backslash before the line end) joined.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines(1);
    // Skips a UTF-8 byte order mark; otherwise a section header on the first line would not begin
    // with '['.
    std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Neither the backslash nor the line end is kept, and "\r\n" counts as one line end.
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
            ++i;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            continue;
        }
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
            continue;
        }
        lines.back() += c;
    }
    return lines;
}

} // namespace

// The last match in the text wins, also across repeated sections; if it is "@Invalid()", the
// result is none. Keys before the first header belong to the group with the empty name.
std::optional<std::string> IniValue(const std::string& text, const std::string& group,
                                    const std::string& key) {
    std::optional<std::string> found;
    std::string section;
    for (const std::string& raw : Lines(text)) {
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            // A header without ']' takes the rest of the line as its name.
            const auto close = line.find(']');
            section = PercentDecoded(Trimmed(
                line.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        // The first '=' ends the key, so a value may contain more of them.
        const auto eq = line.find('=');
        if (eq == std::string::npos || section != group)
            continue;
        if (PercentDecoded(Trimmed(line.substr(0, eq))) == key)
            found = Typed(Unescaped(line.substr(eq + 1)));
    }
    return found;
}

} // namespace settings
