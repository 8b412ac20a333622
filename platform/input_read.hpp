#pragma once

// Reading an input whole: a file or standard input. posix/ and win32/ each
// implement these functions.

#include "engine/input_bytes.hpp"
#include "platform/system_path.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace dz::platform {

// Looks at the first `length` bytes of an input (fewer when the input is
// shorter) before the rest is read: nothing when the rest is worth reading,
// else why not.
struct FirstBytesCheck {
    std::size_t length = 0;
    std::function<std::optional<Text>(std::span<const std::uint8_t>)> problem;
};

// Whether a large regular file may be mapped rather than copied: a file that
// another program may rewrite while it is used (a watched input, a program
// to splice into) is copied, and a FIFO, whose open would wait for a writer,
// is refused there.
enum class InputHolding { MayMap, Copy };

// Reads a regular file (at the size it reports) or a pipe (to its end);
// anything else is refused, and so is an input its first bytes condemn. On
// POSIX a large regular file is mapped instead of read, unless a copy is
// asked for: no copy of it, and no memory cleared for one. Another program
// that cuts a mapped input short while it is read would end the process by
// SIGBUS at the first page past its new end; instead, cutShortLine (already
// in the encoding of messages; empty: a plain line) goes to standard error,
// the temporary files are removed and the process ends with status 1.
// Inputs are read, not mapped, on Windows, where nothing needs the line.
InputBytes readInput(const SystemPath& path, const FirstBytesCheck& check,
                     InputHolding holding = InputHolding::MayMap,
                     std::string_view cutShortLine = {});
InputBytes readStandardInput(const FirstBytesCheck& check, std::string_view cutShortLine = {});

InputBytes readWholeFile(const Text& path);

} // namespace dz::platform
