#pragma once

#include "engine/base/text.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dz {

// What a BASIC program holds that its interpreter's console cannot take,
// found before the port is opened.
struct ProgramCheck {
    // Not BASIC text at all (an ELF file, NUL bytes): never sent.
    std::optional<Text> notText;
    // The bytes of a byte order mark at the start, which are left out.
    std::size_t byteOrderMark = 0;
    // One line for each kind of trouble, naming its first line: longer than
    // the line editor takes, control characters, bytes above 0x7F.
    std::vector<Text> problems;
};

// `longestLine`: the characters the interpreter's line editor takes.
ProgramCheck checkProgram(std::span<const std::uint8_t> program, std::size_t longestLine);

} // namespace dz
