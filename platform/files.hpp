#pragma once

// The files, text encoding and time of the machine the program runs on.
// posix/ and win32/ each implement these functions.

#include "ports.hpp"

#include <string>

namespace dz::platform {

InputBytes readWholeFile(const Text& path);

// Writes the document as 8-bit text to a temporary file in the destination's
// folder, which then replaces the destination, so a failed write never leaves
// a cut file behind.
WriteOutcome replaceFile(const Text& path, TextView document);

// The 8-bit form of text in files: the ANSI code page on Windows, ISO-8859-1
// with "?" for other characters elsewhere.
std::string fileBytes(TextView text);

LocalTime localTime();

class FileInput final : public InputFiles {
  public:
    InputBytes readInput(const Text& path) override { return readWholeFile(path); }
};

class FileDestination final : public Destination {
  public:
    WriteOutcome replaceWith(const Text& path, TextView document) override {
        return replaceFile(path, document);
    }
};

class LocalClock final : public Clock {
  public:
    LocalTime now() override { return localTime(); }
};

} // namespace dz::platform
