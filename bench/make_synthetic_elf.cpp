// Writes a synthetic ELF file with a code section of the given size, for
// bench/compare-pipeline.

#include "bench/synthetic_elf.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_synthetic_elf CODE_BYTES OUTPUT\n", stderr);
        return 2;
    }
    std::vector<std::uint8_t> elf =
        dz::bench::syntheticElf(static_cast<std::uint32_t>(std::stoul(argv[1])));
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr || std::fwrite(elf.data(), 1, elf.size(), file) != elf.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
