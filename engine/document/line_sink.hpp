#pragma once

#include "engine/base/text.hpp"

#include <cstdint>
#include <span>

namespace dz {

// Where the lines of a document go, as they are made. Each sink makes the
// text of a row of code words in its own form, through the document's row
// template (putRow in row_text.hpp).
class LineSink {
  public:
    virtual ~LineSink() = default;
    virtual void writeLine(TextView line) = 0;
    // One to eight words.
    virtual void writeRow(std::span<const std::uint32_t> words) = 0;
};

} // namespace dz
