#include "tests/support/elf_bytes.hpp"

#include "tests/support/scratch_folder.hpp"

#include <filesystem>
#include <stdexcept>

namespace dz::test {

Bytes fixtureBytes(std::string_view fileName) {
    std::filesystem::path path = std::filesystem::path(DZ_FIXTURES) / fileName;
    if (!std::filesystem::is_regular_file(path)) {
        throw std::runtime_error("cannot read fixture " + path.string());
    }
    std::string bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

std::uint32_t u32At(const Bytes& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | bytes.at(offset + i);
    }
    return value;
}

void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = value & 0xFF;
    bytes.at(offset + 1) = value >> 8;
}

void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    putU16(bytes, offset, value & 0xFFFF);
    putU16(bytes, offset + 2, value >> 16);
}

namespace {

std::uint16_t u16At(const Bytes& bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

std::string nameAt(const Bytes& bytes, std::size_t offset) {
    std::string name;
    while (bytes.at(offset) != 0) {
        name.push_back(static_cast<char>(bytes[offset++]));
    }
    return name;
}

} // namespace

std::size_t sectionHeader(const Bytes& elf, std::size_t index) {
    return u32At(elf, 32) + u16At(elf, 46) * index;
}

std::size_t sectionIndex(const Bytes& elf, std::string_view name) {
    std::size_t names = u32At(elf, sectionHeader(elf, u16At(elf, 50)) + shOffset);
    for (std::size_t index = 0; index < u16At(elf, 48); ++index) {
        if (nameAt(elf, names + u32At(elf, sectionHeader(elf, index) + shName)) == name) {
            return index;
        }
    }
    throw std::runtime_error("no section " + std::string(name));
}

std::size_t sectionHeader(const Bytes& elf, std::string_view name) {
    return sectionHeader(elf, sectionIndex(elf, name));
}

std::size_t sectionField(const Bytes& elf, std::string_view name, std::size_t field) {
    return sectionHeader(elf, name) + field;
}

} // namespace dz::test
