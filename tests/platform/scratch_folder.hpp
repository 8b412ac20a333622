#pragma once

#include "text.hpp"

#include <filesystem>
#include <set>
#include <string>

namespace dz::test {

// A fresh empty folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder();

    const std::filesystem::path& path() const { return path_; }
    Text text(const std::string& name) const { return (path_ / name).u16string(); }
    std::set<std::string> names() const;

  private:
    std::filesystem::path path_;
};

std::string readBytes(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

} // namespace dz::test
