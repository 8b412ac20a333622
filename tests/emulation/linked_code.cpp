#include "tests/emulation/linked_code.hpp"

namespace dz::emulation {

LinkedCode linkedCode(const test::Bytes& elf) {
    std::size_t offset = test::u32At(elf, test::sectionField(elf, ".text", test::shOffset));
    std::size_t size = test::u32At(elf, test::sectionField(elf, ".text", test::shSize));
    LinkedCode code{test::u32At(elf, test::sectionField(elf, ".text", test::shAddr)), {}};
    for (std::size_t at = offset; at < offset + size; at += 4) {
        code.words.push_back(test::u32At(elf, at));
    }
    return code;
}

} // namespace dz::emulation
