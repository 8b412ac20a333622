#include "engine/base/byte_reader.hpp"

#include <algorithm>
#include <cstring>

namespace dz {

std::uint16_t ByteReader::readU16() {
    std::uint16_t low = readU8();
    return static_cast<std::uint16_t>(low | readU8() << 8);
}

// Missing bytes past the end read as 0.
std::uint32_t ByteReader::readU32NearTheEnd() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        value |= static_cast<std::uint32_t>(readU8()) << shift;
    }
    return value;
}

std::string_view ByteReader::readBoundedName(std::size_t limit) {
    std::string_view name;
    if (position_ < bytes_.size()) {
        const auto* start = bytes_.data() + position_;
        std::size_t available = std::min<std::uint64_t>(bytes_.size() - position_, limit);
        const void* nul = std::memchr(start, 0, available);
        std::size_t length = nul ? static_cast<const std::uint8_t*>(nul) - start : available;
        name = {reinterpret_cast<const char*>(start), length};
    }
    // Past the end of the input every byte reads as the NUL.
    position_ += name.size() < limit ? name.size() + 1 : limit;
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
