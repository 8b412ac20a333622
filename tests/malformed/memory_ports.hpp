#pragma once

// Ports that keep everything in memory, so that a run can be driven on bytes
// built by a test and its log and document inspected afterwards.

#include "ports.hpp"

#include <cstdint>
#include <map>
#include <vector>

namespace dz::testing {

class MemoryInput final : public InputFiles {
  public:
    explicit MemoryInput(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    InputBytes readInput(const Text&) override { return {true, bytes_, {}}; }

  private:
    std::vector<std::uint8_t> bytes_;
};

class MemoryDestination final : public Destination {
  public:
    WriteOutcome replaceWith(const Text& path, TextView document) override {
        files[path] = Text(document);
        return {true, {}};
    }
    std::map<Text, Text> files;
};

class FixedTime final : public Clock {
  public:
    LocalTime now() override { return {2024, 3, 5, 7, 8, 9}; }
};

class MemoryLog final : public LogView {
  public:
    void clear() override {
        lines.clear();
        characters = 0;
    }
    void appendLine(TextView line) override {
        lines.emplace_back(line);
        characters += line.size();
    }
    std::vector<Text> lines;
    std::size_t characters = 0;
};

// Everything one run touches.
struct MemoryPorts {
    explicit MemoryPorts(std::vector<std::uint8_t> bytes) : input(std::move(bytes)) {}
    MemoryInput input;
    MemoryDestination destination;
    FixedTime clock;
    MemoryLog log;
    Ports ports{input, destination, nullptr, clock, log};
};

} // namespace dz::testing
