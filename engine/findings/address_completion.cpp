#include "engine/findings/address_completion.hpp"

#include "engine/mips/instruction_fields.hpp"

namespace dz {

namespace {

// How far after a lui the compiler puts what completes or uses the address.
constexpr std::uint32_t wordsLookedAt = 8;

const char* loadStoreName(std::uint32_t opcode) {
    static const char* const names[] = {"lb",    "lh",    "lwl",   "lw",   "lbu",  "lhu",   "lwr",
                                        nullptr, "sb",    "sh",    "swl",  "sw",   nullptr, nullptr,
                                        "swr",   nullptr, "ll",    "lwc1", "lwc2", "pref",  nullptr,
                                        "ldc1",  "ldc2",  nullptr, "sc",   "swc1", "swc2",  nullptr,
                                        nullptr, "sdc1",  "sdc2",  nullptr};
    return opcode >= 0x20 && opcode < 0x40 ? names[opcode - 0x20] : nullptr;
}

bool isAdduOf(std::uint32_t word, std::uint32_t reg) {
    return opcodeOf(word) == specialOpcode && functionOf(word) == adduFunction &&
           (rsOf(word) == reg || rtOf(word) == reg);
}

} // namespace

std::optional<CompletedAddress> completedAddress(const ExaminedProgram& program,
                                                 std::uint32_t luiAddress, std::uint32_t luiWord) {
    std::uint32_t reg = rtOf(luiWord);
    std::uint32_t upper = luiWord << 16;
    for (std::uint32_t k = 1; k <= wordsLookedAt; ++k) {
        std::uint32_t at = luiAddress + 4 * k;
        std::optional<std::uint32_t> next = program.wordAt(at);
        if (!next) {
            return std::nullopt;
        }
        std::uint32_t word = *next;
        std::uint32_t opcode = opcodeOf(word);
        bool fromReg = rsOf(word) == reg;
        if (fromReg && opcode == addiuOpcode) {
            return CompletedAddress{upper + signedImmediateOf(word), at, "addiu", rtOf(word)};
        }
        if (fromReg && opcode == oriOpcode) {
            return CompletedAddress{upper | immediateOf(word), at, "ori", rtOf(word)};
        }
        if (const char* name = loadStoreName(opcode); fromReg && name) {
            return CompletedAddress{upper + signedImmediateOf(word), at, name, rtOf(word)};
        }
        // An index added to the upper half: the low half comes with the load.
        if (isAdduOf(word, reg)) {
            reg = rdOf(word);
        } else if (rtOf(word) == reg && opcode != specialOpcode) {
            return std::nullopt; // the register is given another value
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> jumpThroughTable(const ExaminedProgram& program,
                                              const CompletedAddress& table) {
    std::uint32_t reg = table.holder;
    bool loaded = table.how == "lw";
    for (std::uint32_t k = 1; k <= wordsLookedAt; ++k) {
        std::uint32_t at = table.at + 4 * k;
        std::optional<std::uint32_t> next = program.wordAt(at);
        if (!next) {
            return std::nullopt;
        }
        std::uint32_t word = *next;
        if (!loaded && isAdduOf(word, reg)) {
            reg = rdOf(word);
        } else if (!loaded && opcodeOf(word) == lwOpcode && rsOf(word) == reg) {
            reg = rtOf(word);
            loaded = true;
        } else if (loaded && opcodeOf(word) == specialOpcode && functionOf(word) == jrFunction &&
                   rsOf(word) == reg && reg != returnRegister) {
            return at;
        }
    }
    return std::nullopt;
}

} // namespace dz
