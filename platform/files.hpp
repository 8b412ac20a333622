#pragma once

// The files, text encoding and time of the machine the program runs on.
// posix/ and win32/ each implement these functions.

#include "engine/input_bytes.hpp"
#include "engine/run_ports.hpp"
#include "engine/watch/file_stamp.hpp"
#include "platform/replacement_file.hpp"
#include "platform/system_path.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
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

// Writes the document as 8-bit text through a ReplacementFile.
Outcome replaceFile(const Text& path, TextView document);

// The 8-bit form of text in files: the ANSI code page on Windows, ISO-8859-1
// with "?" for other characters elsewhere.
std::string fileBytes(TextView text);

// The form of text in messages for the user: the locale's encoding (set by
// the program from the environment), on Windows the console's code page, or
// the ANSI code page when standard error is no console.
std::string messageBytes(TextView text);

// A command line argument as a message shows it: the bytes as given on POSIX,
// where they already are in the terminal's encoding.
std::string messageBytesOfArgument(const std::string& argument);

LocalTime localTime();

class LocalClock final : public Clock {
  public:
    LocalTime now() override { return localTime(); }
};

} // namespace dz::platform
