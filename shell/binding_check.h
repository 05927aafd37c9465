// The check of a binding line of the window, made at compile time.
#pragma once

#include "protocol/register_table.h"

#include <string_view>

namespace shell {

// Whether a control can show a row: the row is in the table, and a list shows a code, a
// box any other value.
constexpr bool CanShow(std::string_view row, bool list) {
    return protocol::HasRow(row) &&
           (protocol::Row(protocol::Id(row)).type == protocol::Type::Code) == list;
}

} // namespace shell
