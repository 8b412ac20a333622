#include "elf_identity.hpp"

#include "byte_reader.hpp"

namespace dz {

namespace {

constexpr std::size_t elf32HeaderSize = 52;
constexpr std::uint8_t elfClass32 = 1;
constexpr std::uint8_t elfDataLittleEndian = 1;

// A file cut short (a build that stopped half way) loses the section headers
// first, since they come last; converting it would deliver an empty block.
bool sectionHeadersInside(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    reader.seek(32);
    std::uint64_t offset = reader.readU32();
    reader.seek(46);
    std::uint64_t entrySize = reader.readU16();
    std::uint64_t count = reader.readU16();
    return offset + entrySize * count <= reader.fileLength();
}

} // namespace

std::optional<std::string> elfIdentProblem(std::span<const std::uint8_t> firstBytes) {
    if (firstBytes.size() < 4 || firstBytes[0] != 0x7F || firstBytes[1] != 'E' ||
        firstBytes[2] != 'L' || firstBytes[3] != 'F') {
        return "not an ELF file";
    }
    if (firstBytes.size() < elfIdentLength || firstBytes[4] != elfClass32 ||
        firstBytes[5] != elfDataLittleEndian) {
        return "not an ELF32 little-endian file";
    }
    return std::nullopt;
}

std::optional<std::string> elfIdentityProblem(std::span<const std::uint8_t> bytes) {
    if (std::optional<std::string> problem = elfIdentProblem(bytes)) {
        return problem;
    }
    if (bytes.size() < elf32HeaderSize) {
        return "the ELF header is cut short";
    }
    if (!sectionHeadersInside(bytes)) {
        return "the section headers lie beyond the end of the file (cut short or damaged)";
    }
    return std::nullopt;
}

} // namespace dz
