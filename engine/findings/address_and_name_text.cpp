#include "engine/findings/address_and_name_text.hpp"

#include "engine/elf/elf32.hpp"
#include "engine/document/row_text.hpp"

#include <algorithm>

namespace dz {

std::string hex8(std::uint32_t value) {
    return narrowLatin1(wordText(value));
}

std::string_view shownName(std::string_view name) {
    return name.substr(0, elf::nameLimit);
}

std::string printable(std::string_view shown) {
    std::string name(shownName(shown));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
    return name;
}

} // namespace dz
