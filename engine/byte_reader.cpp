#include "byte_reader.hpp"

#include "address_text.hpp"

#include <cstring>

namespace dz {

std::uint8_t ByteReader::readU8() {
    return byteAt(position_++);
}

std::uint16_t ByteReader::readU16() {
    std::uint16_t low = readU8();
    return static_cast<std::uint16_t>(low | readU8() << 8);
}

std::uint32_t ByteReader::readU32() {
    // The code walk reads every word through here; most lie well inside.
    if (position_ < bytes_.size() && bytes_.size() - position_ >= 4) {
        const std::uint8_t* b = bytes_.data() + position_;
        position_ += 4;
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= static_cast<std::uint32_t>(readU8()) << shift;
    }
    return value;
}

Text ByteReader::readWordText() {
    return wordText(readU32());
}

Text ByteReader::readName() {
    Text name;
    if (position_ < bytes_.size()) {
        const auto* start = bytes_.data() + position_;
        std::size_t available = bytes_.size() - position_;
        const void* nul = std::memchr(start, 0, available);
        std::size_t length = nul ? static_cast<const std::uint8_t*>(nul) - start : available;
        name.assign(start, start + length);
    }
    position_ += name.size() + 1;
    return name;
}

bool ByteReader::readNameEquals(std::string_view expected) {
    for (char c : expected) {
        if (readU8() != static_cast<unsigned char>(c)) {
            return false;
        }
    }
    return readU8() == 0;
}

} // namespace dz
