#pragma once

#include "engine/document/line_sink.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace dz {

// A stretch of the document's blocks as the file's 8-bit bytes, a line
// break after each line, in a buffer that grows as needed: made on a thread
// of its own, then added to the document in its order.
class EncodedStretch final : public LineSink {
  public:
    void writeLine(TextView line) override;
    void writeRow(std::span<const std::uint32_t> words) override;

    std::string_view bytes() const { return {buffer_.get(), used_}; }
    // Trades bytes and buffer with other; a buffer once grown is kept, so
    // that stretches made one after another take no new memory.
    void swap(EncodedStretch& other);
    void clear() { used_ = 0; }

  private:
    // Where size more bytes go; inline, as every row asks.
    char* room(std::size_t size) {
        return capacity_ - used_ >= size ? buffer_.get() + used_ : grow(size);
    }
    char* grow(std::size_t size);

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

} // namespace dz
