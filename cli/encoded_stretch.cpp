/*
 * Gathers encoded lines and rows in one heap buffer. Each write asks room for its bytes, which
 * gives the end of the used part or calls grow, and moves used_ on once they are in place.
 */
#include "cli/encoded_stretch.hpp"

#include "cli/encoded_lines.hpp"

#include <algorithm>
#include <cstring>

namespace dz {

namespace {

// A stretch's first buffer: most stretches fit in it.
constexpr std::size_t firstRoom = std::size_t{1} << 19;

} // namespace

char* EncodedStretch::grow(std::size_t size) {
    // Not zeroed: every byte is written before it is handed on.
    std::size_t capacity = std::max({2 * capacity_, used_ + size, firstRoom});
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (used_ > 0) {
        // A first call has no buffer to copy from; later ones carry over the used bytes, and
        // pointers into the old buffer end here.
        std::memcpy(grown.get(), buffer_.get(), used_);
    }
    buffer_ = std::move(grown);
    capacity_ = capacity;
    return buffer_.get() + used_;
}

void EncodedStretch::writeLine(TextView line) {
    char* at = room(line.size() + documentLineBreak.size());
    if (char* end = putAsciiLine(at, line)) {
        used_ = static_cast<std::size_t>(end - buffer_.get());
        return;
    }
    // The failed ASCII try left used_ alone, so its bytes are overwritten. Room is asked for again
    // because the encoded line may need more.
    std::string bytes = encodedLine(line);
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
}

void EncodedStretch::writeRow(std::span<const std::uint32_t> words) {
    char* at = room(longestRow + documentLineBreak.size());
    used_ = static_cast<std::size_t>(putEncodedRow(at, words) - buffer_.get());
}

void EncodedStretch::swap(EncodedStretch& other) {
    std::swap(buffer_, other.buffer_);
    std::swap(capacity_, other.capacity_);
    std::swap(used_, other.used_);
}

} // namespace dz
