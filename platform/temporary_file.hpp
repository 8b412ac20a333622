#pragma once

// The system's half of a ReplacementFile: the file beside the destination
// that its bytes go to, and that takes the destination's place. posix/ and
// win32/ each implement it. The ReplacementFile buffers the bytes and keeps
// the first failure; after one, no bytes, settling or placing follow.

#include "engine/base/outcome.hpp"
#include "engine/watch/file_stamp.hpp"
#include "platform/system_path.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace dz::platform {

class TemporaryFile {
  public:
    TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    // Removes the file unless it took the destination's place.
    ~TemporaryFile();

    Outcome open(const SystemPath& destination);
    // Open, and not yet closed to take the destination's place.
    bool isOpen() const;
    void expect(const FileStamp& stamp);
    void reserve(std::uint64_t size);
    void startWriteOut();
    Outcome write(std::string_view bytes);
    // On the disk, waiting to be placed.
    Outcome settle();
    // Settled, checked against the stamp expected, and put in the
    // destination's place.
    Outcome place();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dz::platform
