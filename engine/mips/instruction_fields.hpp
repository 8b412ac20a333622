#pragma once

// The MIPS32 instruction words the conversion reads and writes: the fields
// of a word, and the opcodes, function codes and registers it knows.

#include <cstdint>

namespace dz {

constexpr std::uint32_t opcodeOf(std::uint32_t word) {
    return word >> 26;
}
constexpr std::uint32_t rsOf(std::uint32_t word) {
    return word >> 21 & 31;
}
constexpr std::uint32_t rtOf(std::uint32_t word) {
    return word >> 16 & 31;
}
constexpr std::uint32_t rdOf(std::uint32_t word) {
    return word >> 11 & 31;
}
constexpr std::uint32_t functionOf(std::uint32_t word) {
    return word & 0x3F;
}
// The 16-bit immediate of an I-type word, as it stands and sign-extended.
constexpr std::uint32_t immediateOf(std::uint32_t word) {
    return word & 0xFFFF;
}
constexpr std::uint32_t signedImmediateOf(std::uint32_t word) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word)));
}
// The 26-bit target field of a j, jal or jalx: the word index within the
// 256 MiB region.
constexpr std::uint32_t targetOf(std::uint32_t word) {
    return word & 0x03FFFFFF;
}

// Major opcodes.
inline constexpr std::uint32_t specialOpcode = 0x00; // the function field tells
inline constexpr std::uint32_t regimmOpcode = 0x01;  // the rt field tells
inline constexpr std::uint32_t jumpOpcode = 0x02;    // j
inline constexpr std::uint32_t callOpcode = 0x03;    // jal
inline constexpr std::uint32_t addiuOpcode = 0x09;
inline constexpr std::uint32_t oriOpcode = 0x0D;
inline constexpr std::uint32_t loadUpperOpcode = 0x0F; // lui
inline constexpr std::uint32_t cop1Opcode = 0x11;
inline constexpr std::uint32_t cop1xOpcode = 0x13;
inline constexpr std::uint32_t compressedCallOpcode = 0x1D; // jalx
inline constexpr std::uint32_t lwOpcode = 0x23;
inline constexpr std::uint32_t lwc1Opcode = 0x31;
inline constexpr std::uint32_t ldc1Opcode = 0x35;
inline constexpr std::uint32_t swc1Opcode = 0x39;
inline constexpr std::uint32_t sdc1Opcode = 0x3D;

// Function codes of the special opcode.
inline constexpr std::uint32_t jrFunction = 0x08;
inline constexpr std::uint32_t adduFunction = 0x21;

// The rt field of the regimm opcode that makes a bgezal; with rs 0, bal.
inline constexpr std::uint32_t bgezalRt = 0x11;

inline constexpr std::uint32_t callAddressRegister = 25; // t9: a PIC callee's own address
inline constexpr std::uint32_t globalPointer = 28;       // gp
inline constexpr std::uint32_t returnRegister = 31;      // ra

} // namespace dz
