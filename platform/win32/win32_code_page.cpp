#include "files.hpp"

#include <windows.h>

namespace dz::platform {

namespace {

constexpr std::size_t chunkCharacters = 1 << 16;

// Appends the ANSI code page form of a piece short enough for an int count.
void appendAnsi(TextView piece, std::string& bytes) {
    auto wide = reinterpret_cast<const wchar_t*>(piece.data());
    int count = static_cast<int>(piece.size());
    int needed = WideCharToMultiByte(CP_ACP, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return;
    }
    std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(needed));
    int made =
        WideCharToMultiByte(CP_ACP, 0, wide, count, bytes.data() + start, needed, nullptr, nullptr);
    bytes.resize(start + static_cast<std::size_t>(made > 0 ? made : 0));
}

} // namespace

std::string fileBytes(TextView text) {
    std::string bytes;
    bytes.reserve(text.size());
    forEachChunk(text, chunkCharacters, [&](TextView piece) { appendAnsi(piece, bytes); });
    return bytes;
}

} // namespace dz::platform
