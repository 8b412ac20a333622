#pragma once

#include "engine/base/text.hpp"

#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

namespace dz {

// Reads little-endian numbers and names from the input held in memory. Any
// byte at or beyond the end reads as 0, so nothing above this can run off the
// buffer; positions are 64-bit so that offset sums from the file never wrap.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint8_t readU8() { return byteAt(position_++); }
    std::uint16_t readU16();
    std::uint32_t readU32() {
        // The code walk reads every word through here; most lie well inside.
        if (position_ < bytes_.size() && bytes_.size() - position_ >= 4) {
            const std::uint8_t* b = bytes_.data() + position_;
            position_ += 4;
            return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        }
        return readU32NearTheEnd();
    }
    // Reads count words and hands each to take: the bounds are checked once
    // for the words wholly inside the input, one by one only for any beyond.
    template <typename Take> void readU32s(std::uint64_t count, Take&& take) {
        std::uint64_t inside = position_ < bytes_.size() ? (bytes_.size() - position_) / 4 : 0;
        std::uint64_t checked = count < inside ? count : inside;
        if (checked > 0) {
            const std::uint8_t* b = bytes_.data() + position_;
            for (std::uint64_t i = 0; i < checked; ++i, b += 4) {
                take(b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24);
            }
            position_ += checked * 4;
        }
        for (std::uint64_t i = checked; i < count; ++i) {
            take(readU32());
        }
    }
    // Reads the bytes of a name up to its NUL, or up to the end of the
    // input, and returns them where they stand in the input.
    std::string_view readName() { return readBoundedName(std::numeric_limits<std::size_t>::max()); }
    // Reads the bytes of a name up to its NUL, at most limit of them, and
    // returns them where they stand in the input; the NUL is passed over too
    // when it comes within the limit.
    std::string_view readBoundedName(std::size_t limit);
    // Reads a name and tells whether it equals expected, reading no further
    // than needed to decide.
    bool readNameEquals(std::string_view expected);

    void skip(std::uint64_t count) { position_ += count; }
    void seek(std::uint64_t position) { position_ = position; }
    std::uint64_t position() const { return position_; }
    std::uint64_t fileLength() const { return bytes_.size(); }

  private:
    std::uint32_t readU32NearTheEnd();
    std::uint8_t byteAt(std::uint64_t offset) const {
        return offset < bytes_.size() ? bytes_[offset] : 0;
    }

    std::span<const std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

} // namespace dz
