#pragma once

#include "engine/base/text.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace dz::emulation {

// One CSUB or CFUNCTION block of a document, read back into numbers.
struct BasicBlock {
    std::string name;
    std::uint32_t offsetWord = 0;                      // the word offset of the entry point
    std::vector<std::uint32_t> code;                   // the words after the offset word
    std::map<std::string, std::size_t> functionStarts; // "'name" lines: word index in code
};

// Throws std::runtime_error at a row of words outside every block.
std::vector<BasicBlock> readBlocks(TextView document);

} // namespace dz::emulation
