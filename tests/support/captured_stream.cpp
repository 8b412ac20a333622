#include "tests/support/captured_stream.hpp"

#include <stdexcept>

namespace dz::test {

CapturedStream::CapturedStream() {
    std::filesystem::path path = folder_.path() / "stream.txt";
    file_ = std::fopen(path.string().c_str(), "w+b");
    if (file_ == nullptr) {
        throw std::runtime_error("cannot create the stream file " + path.string());
    }
}

// The file is closed before its folder goes.
CapturedStream::~CapturedStream() {
    std::fclose(file_);
}

std::string CapturedStream::text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

} // namespace dz::test
