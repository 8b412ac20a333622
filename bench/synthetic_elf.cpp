#include "bench/synthetic_elf.hpp"

#include "bench/elf_layout.hpp"

#include <string>

namespace dz::bench {

namespace {

constexpr std::uint32_t textAddress = 0x9D000000;
constexpr std::uint32_t functionBytes = 256;
constexpr std::uint32_t jal = 0x0C000000;

// The functions a call can reach: those in the code's first 1 MiB window,
// whose calls the conversion rewrites.
constexpr std::uint32_t windowFunctions = (1u << 20) / functionBytes;

// Words that look like compiled code: stack adjustments, loads, stores, ALU
// operations, and every 16th word a call to the start of another function.
std::uint32_t codeWord(std::uint32_t index, std::uint32_t functions) {
    std::uint32_t mix = index * 2654435761u;
    if (index % 16 == 5) {
        std::uint32_t reachable = functions < windowFunctions ? functions : windowFunctions;
        std::uint32_t target = textAddress + (mix >> 8) % reachable * functionBytes;
        return jal | (target >> 2 & 0x03FFFFFF);
    }
    constexpr std::uint32_t shapes[] = {0x27BD0000, 0x8FBF0000, 0xAFBF0000, 0x00851021, 0x24020000};
    return shapes[mix % 5] | (mix >> 16 & 0xFFFC);
}

std::string functionName(std::uint32_t index, std::uint32_t functions) {
    return index == functions / 2 ? "main" : "function_" + std::to_string(index);
}

} // namespace

std::vector<std::uint8_t> syntheticElf(std::uint32_t codeBytes) {
    std::uint32_t functions = codeBytes / functionBytes + (codeBytes % functionBytes != 0);
    std::vector<std::uint32_t> words;
    for (std::uint32_t word = 0; word < codeBytes / 4; ++word) {
        words.push_back(codeWord(word, functions));
    }
    std::vector<FunctionSymbol> symbols;
    for (std::uint32_t f = 0; f < functions; ++f) {
        symbols.push_back({functionName(f, functions), textAddress + f * functionBytes});
    }
    return elfFile(textAddress, words, symbols);
}

} // namespace dz::bench
