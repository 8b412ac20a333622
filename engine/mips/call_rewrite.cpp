#include "engine/mips/call_rewrite.hpp"

namespace dz {

std::uint32_t entryOffset(std::optional<std::uint32_t> mainAddress, std::uint32_t textStart) {
    if (!mainAddress) {
        return 0;
    }
    auto bytes = static_cast<std::int32_t>(*mainAddress - textStart);
    return static_cast<std::uint32_t>(bytes / 4);
}

} // namespace dz
