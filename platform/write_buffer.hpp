#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dz::platform {

// How a replacement file gathers its writes, the same on every system: small
// pieces are gathered into one write of up to bufferSize bytes; a piece of
// passedThrough bytes or more goes out as it is, after what was gathered
// before it, not copied into the buffer.
class WriteBuffer {
  public:
    static constexpr std::size_t bufferSize = std::size_t{1} << 20;
    static constexpr std::size_t passedThrough = std::size_t{1} << 16;

    WriteBuffer() { bytes_.reserve(bufferSize); }

    // out takes each run of bytes to write, never an empty one.
    template <typename Out> void write(std::string_view bytes, Out out) {
        bool passed = bytes.size() >= passedThrough;
        if (passed || bytes_.size() + bytes.size() > bufferSize) {
            flush(out);
        }
        if (passed) {
            out(bytes);
            return;
        }
        bytes_.append(bytes);
    }

    template <typename Out> void flush(Out out) {
        if (!bytes_.empty()) {
            out(std::string_view(bytes_));
            bytes_.clear();
        }
    }

  private:
    std::string bytes_;
};

} // namespace dz::platform
