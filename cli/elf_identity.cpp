#include "elf_identity.hpp"

namespace dz {

namespace {

constexpr std::size_t elf32HeaderSize = 52;
constexpr std::uint8_t elfClass32 = 1;
constexpr std::uint8_t elfDataLittleEndian = 1;

} // namespace

std::optional<std::string> elfIdentityProblem(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4 || bytes[0] != 0x7F || bytes[1] != 'E' || bytes[2] != 'L' ||
        bytes[3] != 'F') {
        return "not an ELF file";
    }
    if (bytes.size() < 6 || bytes[4] != elfClass32 || bytes[5] != elfDataLittleEndian) {
        return "not an ELF32 little-endian file";
    }
    if (bytes.size() < elf32HeaderSize) {
        return "the ELF header is cut short";
    }
    return std::nullopt;
}

} // namespace dz
