/*
 * Measures and pads UTF-8 text by code points instead of bytes, so "°C", three bytes long, counts
 * as two columns.
 */
#include "cli/text_table.h"

namespace cli {

std::size_t TextWidth(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80; // continuation bytes take no column
    return n;
}

std::string Padded(const std::string& text, std::size_t width) {
    const std::size_t w = TextWidth(text);
    return w >= width ? text : text + std::string(width - w, ' ');
}

} // namespace cli
