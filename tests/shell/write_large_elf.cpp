// Writes the timing runs' large program (large_elf.hpp) with a code section of
// the given size, for the end-to-end test and the benchmark of reruns.

#include "tests/shell/large_elf.hpp"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: write_large_elf CODE_KIB OUTPUT\n", stderr);
        return 2;
    }
    std::vector<std::uint8_t> elf =
        dz::shell::testing::largeElf(static_cast<std::uint32_t>(std::stoul(argv[1]) * 1024));
    std::FILE* file = std::fopen(argv[2], "wb");
    if (file == nullptr || std::fwrite(elf.data(), 1, elf.size(), file) != elf.size() ||
        std::fclose(file) != 0) {
        std::perror(argv[2]);
        return 1;
    }
    return 0;
}
