#pragma once

#include <string_view>

namespace dz::elf {

// main, the program's entry: Merge's offset word points at it, and Join,
// whose blocks the interpreter calls by name, gives it no block and leaves
// out its words, as a BASIC program has no use for them.
constexpr bool isEntryFunction(std::string_view name) {
    return name == "main";
}

} // namespace dz::elf
