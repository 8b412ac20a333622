#pragma once

// Small tools to damage a real ELF file in a test: read and patch its little-
// endian fields, find its section headers by name, cut and extend it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dz::test {

using Bytes = std::vector<std::uint8_t>;

Bytes fixtureBytes(std::string_view fileName);

std::uint32_t u32At(const Bytes& bytes, std::size_t offset);
void putU16(Bytes& bytes, std::size_t offset, std::uint16_t value);
void putU32(Bytes& bytes, std::size_t offset, std::uint32_t value);

// Field offsets inside an ELF32 section header.
inline constexpr std::size_t shName = 0;
inline constexpr std::size_t shAddr = 12;
inline constexpr std::size_t shOffset = 16;
inline constexpr std::size_t shSize = 20;
inline constexpr std::size_t sectionHeaderSize = 40;

// The file offset of the header of section index, and of the first section
// with that name.
std::size_t sectionHeader(const Bytes& elf, std::size_t index);
std::size_t sectionHeader(const Bytes& elf, std::string_view name);
std::size_t sectionIndex(const Bytes& elf, std::string_view name);

// The file offset of a field of the section with that name.
std::size_t sectionField(const Bytes& elf, std::string_view name, std::size_t field);

} // namespace dz::test
