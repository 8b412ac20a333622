#pragma once

#include "block_emission.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace dz {

using WarningSink = std::function<void(const std::string& warning)>;

// Looks through an ELF file for what keeps its converted code from running
// wherever the block is placed, and passes one line per finding to warn:
// absolute jumps, calls and addresses the conversion does not rewrite, data
// that is not converted, and files that are not what the conversion expects.
void relocationWarnings(std::span<const std::uint8_t> bytes, ConversionMode mode,
                        const WarningSink& warn);

} // namespace dz
