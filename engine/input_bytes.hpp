#pragma once

#include "engine/base/outcome.hpp"
#include "engine/base/text.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace dz {

// The bytes of a file, or why it could not be read: held in memory, or a
// view of the file mapped read-only, released with the last copy of its
// keeper. The front end reads the input, and the run converts it.
struct InputBytes {
    InputBytes() = default;
    InputBytes(Outcome result, std::vector<std::uint8_t> bytes)
        : outcome(std::move(result)), held(std::move(bytes)) {}

    Outcome outcome = Outcome::success();
    std::vector<std::uint8_t> held;
    std::shared_ptr<const void> mapping; // none: the bytes are held
    std::span<const std::uint8_t> mapped;
    // For a regular file: whether it still holds the bytes read, its size
    // and times as they were when it was opened, so that a document made
    // while another program wrote to the file (in place, or cutting it) is
    // not delivered. None for a pipe, which no one changes.
    std::function<bool()> unchanged;

    std::span<const std::uint8_t> bytes() const { return mapping ? mapped : std::span(held); }
};

// Why a document made from an input that changed under the run is not
// delivered.
inline constexpr TextView inputChanged =
    u"the input was changed by another program during the run; convert again once it is "
    u"complete";

} // namespace dz
