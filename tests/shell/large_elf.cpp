#include "tests/shell/large_elf.hpp"

#include "tests/support/elf_builder.hpp"

#include <string>

namespace dz::shell::testing {

std::vector<std::uint8_t> largeElf(std::uint32_t codeBytes) {
    constexpr std::uint32_t textAddress = 0x9D000000;
    constexpr std::uint32_t functionBytes = 4096;
    std::uint32_t functions = codeBytes / functionBytes;
    std::vector<std::uint32_t> words;
    std::vector<test::ElfSymbol> symbols;
    for (std::uint32_t f = 0; f < functions; ++f) {
        std::uint32_t callee = textAddress + (f == 0 ? 0 : f - 1) * functionBytes;
        for (std::uint32_t w = 0; w < functionBytes / 4; ++w) {
            words.push_back(w % 16 == 3 ? 0x0C000000 | (callee >> 2 & 0x03FFFFFF) : 0x24840000 + w);
        }
        symbols.push_back({f + 1 == functions ? "main" : "f" + std::to_string(f),
                           textAddress + f * functionBytes});
    }
    return test::buildElf(textAddress, words, symbols).bytes;
}

} // namespace dz::shell::testing
