#include "platform/system_path.hpp"
#include "platform/text_encoding.hpp"

#include <windows.h>

namespace dz::platform {

namespace {

constexpr std::size_t chunkCharacters = 1 << 16;

// Appends the code page form of a piece short enough for an int count.
void appendInCodePage(UINT codePage, TextView piece, std::string& bytes) {
    auto wide = reinterpret_cast<const wchar_t*>(piece.data());
    int count = static_cast<int>(piece.size());
    int needed = WideCharToMultiByte(codePage, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) {
        return;
    }
    std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(needed));
    int made = WideCharToMultiByte(codePage, 0, wide, count, bytes.data() + start, needed, nullptr,
                                   nullptr);
    bytes.resize(start + static_cast<std::size_t>(made > 0 ? made : 0));
}

std::string inCodePage(UINT codePage, TextView text) {
    std::string bytes;
    bytes.reserve(text.size());
    forEachChunk(text, chunkCharacters,
                 [&](TextView piece) { appendInCodePage(codePage, piece, bytes); });
    return bytes;
}

// Asked once: under Wine each console query is a call to the server, and a
// large run prints hundreds of thousands of warnings.
UINT messageCodePage() {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    bool console = error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode);
    return console ? GetConsoleOutputCP() : CP_ACP;
}

} // namespace

SystemPath argumentPath(const std::string& argument) {
    return fromUtf8(argument);
}

SystemPath systemPathOf(const Text& path) {
    return path;
}

std::string fileBytes(TextView text) {
    return inCodePage(CP_ACP, text);
}

std::string messageBytes(TextView text) {
    static const UINT codePage = messageCodePage();
    return inCodePage(codePage, text);
}

std::string messageBytesOfArgument(const std::string& argument) {
    return messageBytes(fromUtf8(argument));
}

} // namespace dz::platform
