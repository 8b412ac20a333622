#include "engine/findings/float_rules.hpp"

#include "engine/byte_reader.hpp"
#include "engine/findings/finding_text.hpp"
#include "engine/instruction_fields.hpp"

#include <optional>

namespace dz {

namespace {

// The tag of the FP ABI in the GNU attributes; its values other than these
// say hard float.
constexpr std::uint64_t fpAbiTag = 4;
constexpr std::uint64_t anyFloat = 0;
constexpr std::uint64_t softFloat = 3;

std::string mnemonic(std::uint32_t word) {
    switch (opcodeOf(word)) {
    case lwc1Opcode:
        return "lwc1";
    case ldc1Opcode:
        return "ldc1";
    case swc1Opcode:
        return "swc1";
    case sdc1Opcode:
        return "sdc1";
    case cop1xOpcode:
        return "a COP1X instruction";
    default:
        break;
    }
    static const char* const arithmetic[] = {"add",  "sub", "mul", "div",
                                             "sqrt", "abs", "mov", "neg"};
    static const char* const moves[] = {"mfc1", nullptr, "cfc1", nullptr, "mtc1", nullptr, "ctc1"};
    std::uint32_t format = rsOf(word);
    std::uint32_t function = functionOf(word);
    if (format < 7 && moves[format]) {
        return moves[format];
    }
    const char* letters = "sd..wl";
    if (format >= 16 && format <= 21 && letters[format - 16] != '.' && function < 8) {
        return std::string(arithmetic[function]) + "." + letters[format - 16];
    }
    return "a COP1 instruction";
}

std::uint64_t readUleb(ByteReader& reader, std::uint64_t end) {
    std::uint64_t value = 0;
    for (unsigned shift = 0; reader.position() < end && shift < 64; shift += 7) {
        std::uint8_t byte = reader.readU8();
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    return value;
}

// The FP ABI the GNU attributes name in their file-wide part, if any.
std::optional<std::uint64_t> fpAbiOf(std::span<const std::uint8_t> bytes,
                                     const elf32::Section& section) {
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
                    std::uint64_t attribute = readUleb(reader, tagEnd);
                    if ((attribute & 1) != 0) {
                        reader.readBoundedName(tagEnd - reader.position()); // a string value
                        continue;
                    }
                    std::uint64_t value = readUleb(reader, tagEnd);
                    if (attribute == fpAbiTag) {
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

// Whether the GNU attributes say the object files were compiled for hard
// float, as gcc marks them unless told -msoft-float.
bool compiledForHardFloat(const ExaminedProgram& program) {
    for (const elf32::Section& section : program.elf().sections.sections) {
        if (section.name == ".gnu.attributes") {
            std::optional<std::uint64_t> abi = fpAbiOf(program.elf().bytes, section);
            return abi && *abi != anyFloat && *abi != softFloat;
        }
    }
    return false;
}

} // namespace

bool isFloatInstruction(const ExaminedProgram&, std::uint32_t, std::uint32_t) {
    return true;
}

std::string floatInstructionMessage(const ExaminedProgram& program, std::uint32_t address,
                                    std::uint32_t word) {
    const std::string needsUnit = " needs a floating-point unit, which M4K cores lack";
    const ElfFunction* function = program.owner(address);
    if (function && isLibgcc(*function)) {
        return mnemonic(word) + " in libgcc's " + printable(function->name) + needsUnit +
               ": Debian's libgcc is built for hard float; link soft-float routines built with "
               "-msoft-float instead, or use integer arithmetic";
    }
    const std::string routines = "link soft-float routines built for it (Debian's libgcc uses "
                                 "the FPU), or use integer arithmetic; a FLOAT argument comes to "
                                 "the function by address";
    if (compiledForHardFloat(program)) {
        return mnemonic(word) + needsUnit +
               ": the code was compiled for hard float (.gnu.attributes); compile with "
               "-msoft-float and " +
               routines;
    }
    return mnemonic(word) + needsUnit + "; " + routines;
}

} // namespace dz
