#pragma once

// The window's ports onto the files: its input read whole, its destination
// replaced, and the check that a destination is not the input.

#include "platform/file_identity.hpp"
#include "platform/input_read.hpp"
#include "platform/replacement_file.hpp"
#include "platform/system_path.hpp"
#include "shell/window_ports.hpp"

namespace dz::shell {

class FileInput final : public InputFiles {
  public:
    InputBytes readInput(const Text& path) override { return platform::readWholeFile(path); }
};

class FileDestination final : public Destination {
  public:
    Outcome replaceWith(const Text& path, TextView document) override {
        return platform::replaceFile(path, document);
    }
};

class FileIdentityCheck final : public FileIdentity {
  public:
    bool sameFile(const Text& first, const Text& second) override {
        return platform::sameFile(platform::systemPathOf(first), platform::systemPathOf(second));
    }
};

} // namespace dz::shell
