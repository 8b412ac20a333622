#pragma once

#include "engine/base/block_keyword.hpp"
#include "engine/base/text.hpp"

#include <cstdint>
#include <span>

namespace dz {

// Where the lines of a document go, as they are made. Each sink makes the
// text of a row of code words in its own form.
class LineSink {
  public:
    virtual ~LineSink() = default;
    virtual void writeLine(TextView line) = 0;
    // One to eight words: the indent, then each word's eight digits and a blank.
    virtual void writeRow(std::span<const std::uint32_t> words) = 0;
    // For a sink that takes the blocks apart: the next line is a block's
    // header, or its END line. Nothing by default.
    virtual void beginBlock(BlockKeyword) {}
    virtual void endBlock() {}
};

} // namespace dz
