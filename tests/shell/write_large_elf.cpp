// Writes the timing runs' large program (large_elf.hpp) with a code section of
// the given size, for the end-to-end test and the benchmark of reruns.

#include "tests/shell/large_elf.hpp"
#include "tests/support/scratch_folder.hpp"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: write_large_elf CODE_KIB OUTPUT\n", stderr);
        return 2;
    }
    try {
        dz::test::writeBytes(argv[2], dz::shell::testing::largeElf(
                                          static_cast<std::uint32_t>(std::stoul(argv[1]) * 1024)));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "write_large_elf: %s\n", failure.what());
        return 1;
    }
    return 0;
}
