#pragma once

// A test's own folder, and reading and writing whole files in it.

#include "engine/base/text.hpp"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace dz::test {

// A fresh empty folder under the system's temporary folder, removed with all it
// holds afterwards. Its name is random: tests may run side by side.
class ScratchFolder {
  public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return path_; }
    // The path of name inside the folder, as the program takes paths.
    Text text(const std::filesystem::path& name) const { return (path_ / name).u16string(); }
    std::set<std::string> names() const;

  private:
    std::filesystem::path path_;
};

// The file's bytes; empty when it cannot be read.
std::string readBytes(const std::filesystem::path& path);

// Creates or replaces the file; throws when it cannot be written.
void writeBytes(const std::filesystem::path& path, std::string_view bytes);
void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

} // namespace dz::test
