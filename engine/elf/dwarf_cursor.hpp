#pragma once

#include "engine/elf/leb128.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace dz::elf {

// Reads the little-endian fields of a DWARF section. A read that would run
// past the end fails the cursor for good: it reads zeros from then on, stands
// at the end (so every loop over the bytes stops) and says so in ok().
class DwarfCursor {
  public:
    explicit DwarfCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool ok() const { return ok_; }
    bool atEnd() const { return position_ == bytes_.size(); }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return bytes_.size() - position_; }

    void fail() {
        ok_ = false;
        position_ = bytes_.size();
    }

    // A little-endian number of size bytes (at most 8).
    std::uint64_t fixed(std::size_t size) {
        if (size > remaining()) {
            fail();
            return 0;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value |= std::uint64_t{bytes_[position_ + i]} << (8 * i);
        }
        position_ += size;
        return value;
    }
    // Most of a line program is single bytes: they skip the general loop.
    std::uint8_t u8() {
        if (position_ == bytes_.size()) {
            fail();
            return 0;
        }
        return bytes_[position_++];
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(fixed(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(fixed(4)); }

    std::uint64_t uleb() { return leb().value; }
    std::int64_t sleb() { return signedValue(leb()); }

    // A NUL-terminated string, without its NUL.
    std::string_view cString() {
        std::size_t end = position_;
        while (end < bytes_.size() && bytes_[end] != 0) {
            ++end;
        }
        if (end == bytes_.size()) {
            fail();
            return {};
        }
        std::string_view text(reinterpret_cast<const char*>(bytes_.data() + position_),
                              end - position_);
        position_ = end + 1;
        return text;
    }

    // The next size bytes, for a cursor of their own.
    std::span<const std::uint8_t> take(std::uint64_t size) {
        if (size > remaining()) {
            fail();
            return {};
        }
        std::span<const std::uint8_t> part = bytes_.subspan(position_, size);
        position_ += size;
        return part;
    }
    void skip(std::uint64_t size) { take(size); }

  private:
    // A number cut by the end fails the cursor, and reads as its bytes so far.
    Leb128 leb() {
        Leb128 number = readLeb128(bytes_, position_);
        if (!number.whole) {
            fail();
            number.last = 0;
        }
        return number;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
};

// The NUL-terminated string at offset in a string section, or nothing when
// it does not lie wholly inside.
inline bool stringAt(std::span<const std::uint8_t> section, std::uint64_t offset,
                     std::string_view& text) {
    if (offset >= section.size()) {
        return false;
    }
    DwarfCursor cursor(section.subspan(offset));
    text = cursor.cString();
    return cursor.ok();
}

} // namespace dz::elf
