#pragma once

#include "cli/byte_destination.hpp"
#include "engine/base/outcome.hpp"
#include "engine/base/text.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

namespace dz {

// Writes the bytes and flushes the stream: nothing when every byte went out,
// else the system's reason.
std::optional<Text> writeToStream(std::FILE* stream, std::string_view bytes);

// Bytes written to a stream as they come; finish flushes it and tells
// whether every byte went out, else the system's reason.
class StreamBytes final : public ByteDestination {
  public:
    explicit StreamBytes(std::FILE* stream) : stream_(stream) {}
    void write(std::string_view bytes) override;
    Outcome finish() override;

  private:
    std::FILE* stream_;
    std::optional<Text> failure_; // the first
};

} // namespace dz
