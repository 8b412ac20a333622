#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dz::elf {

// An LEB128 number, as DWARF and the GNU attributes write their numbers.
struct Leb128 {
    std::uint64_t value = 0; // bits beyond 64 dropped, as no field here holds them
    unsigned bits = 0;       // how many it spans, seven a byte
    std::uint8_t last = 0;   // its last byte, whose bit 6 is a signed number's sign
    bool whole = false;      // it ended before the bytes did
};

// Reads the number at position, which it passes over, never past the end of
// the bytes.
inline Leb128 readLeb128(std::span<const std::uint8_t> bytes, std::size_t& position) {
    Leb128 number;
    while (position < bytes.size()) {
        number.last = bytes[position++];
        if (number.bits < 64) {
            number.value |= std::uint64_t{number.last & 0x7Fu} << number.bits;
        }
        number.bits += 7;
        if ((number.last & 0x80) == 0) {
            number.whole = true;
            break;
        }
    }
    return number;
}

// The number read as signed: its sign bit extended.
inline std::int64_t signedValue(const Leb128& number) {
    std::uint64_t value = number.value;
    if (number.bits < 64 && (number.last & 0x40) != 0) {
        value |= ~std::uint64_t{0} << number.bits;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace dz::elf
