#include "tests/support/scratch_folder.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace dz::test {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = fs::temp_directory_path() / ("dz-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(path_, error)) {
            return;
        }
    }
    throw std::runtime_error("no scratch folder could be created");
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    fs::remove_all(path_, ignored);
}

std::set<std::string> ScratchFolder::names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string readBytes(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file.flush()) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    writeBytes(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

} // namespace dz::test
