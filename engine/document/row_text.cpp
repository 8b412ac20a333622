#include "engine/document/row_text.hpp"

namespace dz {

Text wordText(std::uint32_t word) {
    Text text(8, u'0');
    putWordDigits(text.data(), word);
    return text;
}

} // namespace dz
