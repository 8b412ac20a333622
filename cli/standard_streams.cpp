#include "standard_streams.hpp"

#include "files.hpp"

#include <cerrno>
#include <cstring>

namespace dz {

namespace {

constexpr std::size_t chunkCharacters = 1 << 16;

Text streamFailure() {
    int error = errno;
    return error == 0 ? Text(u"write error") : widenLatin1(std::strerror(error));
}

bool put(std::FILE* stream, std::string_view bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size();
}

} // namespace

std::optional<Text> writeToStream(std::FILE* stream, std::string_view bytes) {
    errno = 0;
    if (!put(stream, bytes) || std::fflush(stream) != 0) {
        return streamFailure();
    }
    return std::nullopt;
}

std::optional<Text> writeDocumentToStream(std::FILE* stream, TextView document) {
    errno = 0;
    bool written = true;
    forEachChunk(document, chunkCharacters, [&](TextView chunk) {
        written = written && put(stream, platform::fileBytes(chunk));
    });
    if (!written || std::fflush(stream) != 0) {
        return streamFailure();
    }
    return std::nullopt;
}

} // namespace dz
