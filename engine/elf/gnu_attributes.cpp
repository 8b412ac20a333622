#include "engine/elf/gnu_attributes.hpp"

#include "engine/base/byte_reader.hpp"
#include "engine/elf/leb128.hpp"

#include <algorithm>

namespace dz::elf {

namespace {

// The tag of the FP ABI among the file-wide attributes.
constexpr std::uint64_t floatAbiTag = 4;

std::uint64_t readUleb(ByteReader& reader, std::span<const std::uint8_t> bytes, std::uint64_t end) {
    auto position = static_cast<std::size_t>(reader.position());
    std::uint64_t value = readLeb128(bytes.first(end), position).value;
    reader.seek(position);
    return value;
}

// The FP ABI the section's attributes name in their file-wide part, if any.
std::optional<std::uint64_t> floatAbiIn(std::span<const std::uint8_t> bytes,
                                        const elf::Section& section) {
    std::uint64_t end =
        std::min<std::uint64_t>(std::uint64_t{section.offset} + section.size, bytes.size());
    ByteReader reader(bytes);
    reader.seek(section.offset);
    if (reader.position() >= end || reader.readU8() != 'A') {
        return std::nullopt;
    }
    while (reader.position() + 4 <= end) {
        std::uint64_t start = reader.position();
        std::uint64_t length = reader.readU32();
        std::uint64_t subsectionEnd = std::min(end, start + std::max<std::uint64_t>(length, 4));
        if (reader.readNameEquals("gnu")) {
            while (reader.position() + 5 <= subsectionEnd) {
                std::uint64_t tagStart = reader.position();
                std::uint8_t tag = reader.readU8();
                std::uint64_t size = reader.readU32();
                std::uint64_t tagEnd =
                    std::min(subsectionEnd, tagStart + std::max<std::uint64_t>(size, 5));
                while (tag == 1 && reader.position() < tagEnd) { // the file-wide attributes
                    std::uint64_t attribute = readUleb(reader, bytes, tagEnd);
                    if ((attribute & 1) != 0) {
                        reader.readBoundedName(tagEnd - reader.position()); // a string value
                        continue;
                    }
                    std::uint64_t value = readUleb(reader, bytes, tagEnd);
                    if (attribute == floatAbiTag) {
                        return value;
                    }
                }
                reader.seek(tagEnd);
            }
        }
        reader.seek(subsectionEnd);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> floatAbi(const ElfFile& file) {
    const Section* section = file.sections().firstNamed(".gnu.attributes");
    return section ? floatAbiIn(file.bytes(), *section) : std::nullopt;
}

} // namespace dz::elf
