#include "cli/standard_streams.hpp"

#include <cerrno>
#include <cstring>

namespace dz {

namespace {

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

void StreamBytes::write(std::string_view bytes) {
    errno = 0;
    if (!failure_ && !put(stream_, bytes)) {
        failure_ = streamFailure();
    }
}

Outcome StreamBytes::finish() {
    errno = 0;
    if (!failure_ && std::fflush(stream_) != 0) {
        failure_ = streamFailure();
    }
    return failure_ ? Outcome::failure(*failure_) : Outcome::success();
}

} // namespace dz
