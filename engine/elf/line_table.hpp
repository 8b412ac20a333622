#pragma once

// The C file and line of a code address, from the line-number programs of
// .debug_line that gcc writes with -g (DWARF versions 2 to 5).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dz::elf {

// The sections the line programs read: the programs themselves, and the
// string sections that version 5 names its directories and files in
// (.debug_line_str, .debug_str; empty when the file has none).
struct LineSections {
    std::span<const std::uint8_t> lines;
    std::span<const std::uint8_t> lineStrings;
    std::span<const std::uint8_t> strings;
};

struct SourceLine {
    // As the compiler was given it: relative to the folder it ran in, unless
    // the name or its directory is absolute.
    std::string file;
    std::uint32_t line = 0;
};

// The file and line of each address, in the order given: those of the row of
// the line table that covers it, nothing where no row does or the row has no
// line. A section that cannot be read whole (cut, a length or an offset out
// of bounds, a form or a version it does not know) gives no lines at all, so
// a damaged file never names a wrong one. One pass over the programs, however
// many addresses.
std::vector<std::optional<SourceLine>> sourceLines(const LineSections& sections,
                                                   std::span<const std::uint32_t> addresses);

} // namespace dz::elf
