#pragma once

#include <array>
#include <string_view>

namespace dz {

// The keyword a block opens with, and after "END" closes with.
enum class BlockKeyword { Csub, Cfunction };

inline constexpr std::array allBlockKeywords = {BlockKeyword::Csub, BlockKeyword::Cfunction};

constexpr std::string_view keywordText(BlockKeyword keyword) {
    return keyword == BlockKeyword::Csub ? "CSUB" : "CFUNCTION";
}

} // namespace dz
