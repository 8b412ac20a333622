#include "tests/emulation/linked_code.hpp"

namespace dz::emulation {

LinkedCode linkedSection(const test::Bytes& elf, std::string_view name) {
    std::size_t offset = test::u32At(elf, test::sectionField(elf, name, test::shOffset));
    std::size_t size = test::u32At(elf, test::sectionField(elf, name, test::shSize));
    LinkedCode code{test::u32At(elf, test::sectionField(elf, name, test::shAddr)), {}};
    for (std::size_t at = offset; at < offset + size; at += 4) {
        code.words.push_back(test::u32At(elf, at));
    }
    return code;
}

} // namespace dz::emulation
