#pragma once

// The system's part of reading an input whole: the input open, as the read
// sees it. posix/ and win32/ each make one and hand it to readAll.

#include "engine/base/outcome.hpp"
#include "engine/input_bytes.hpp"
#include "platform/input_read.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace dz::platform {

class InputSource {
  public:
    virtual ~InputSource() = default;
    // The size it reported when it was opened: a regular file's; 0 for a
    // pipe, read to its end.
    virtual std::uint64_t reportedSize() const = 0;
    // Appends `size` more bytes (fewer at the end of the input); the failure
    // of a read.
    virtual Outcome append(std::vector<std::uint8_t>& bytes, std::size_t size) = 0;
    // After the first bytes: the rest mapped in place of a copy, where the
    // system does that for this input; none, and it is read.
    virtual std::optional<InputBytes> mapped() { return std::nullopt; }
};

// The first bytes, checked; then an input at the size it reports (and
// whatever it grew by since), a pipe in chunks to its end.
InputBytes readAll(InputSource& source, const FirstBytesCheck& check);

InputBytes failedInput(Text reason);

// Asks for the room an input is read into to be mapped in large pages, where
// the system takes such a wish; a refusal changes nothing.
void preferLargePages(std::uint8_t* room, std::size_t size);

} // namespace dz::platform
