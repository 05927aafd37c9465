// Columns of text as a terminal shows them: °C and Ω are one column each, though more
// than one byte in UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace cli {

// The columns a UTF-8 text takes: its code points.
std::size_t TextWidth(const std::string& text);
// The text with spaces after it up to `width` columns.
std::string Padded(const std::string& text, std::size_t width);

} // namespace cli
