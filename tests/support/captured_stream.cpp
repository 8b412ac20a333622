#include "captured_stream.hpp"

#include <random>
#include <stdexcept>

namespace dz::test {

namespace {

std::filesystem::path uniquePath() {
    static std::mt19937_64 random{std::random_device{}()};
    return std::filesystem::temp_directory_path() /
           ("dz-stream-" + std::to_string(random()) + ".txt");
}

} // namespace

CapturedStream::CapturedStream() : path_(uniquePath()) {
    file_ = std::fopen(path_.string().c_str(), "w+b");
    if (file_ == nullptr) {
        throw std::runtime_error("cannot create the stream file " + path_.string());
    }
}

CapturedStream::~CapturedStream() {
    std::fclose(file_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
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
