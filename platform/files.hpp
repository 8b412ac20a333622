#pragma once

// The files, text encoding and time of the machine the program runs on.
// posix/ and win32/ each implement these functions.

#include "engine/input_bytes.hpp"
#include "engine/ports.hpp"
#include "engine/run_ports.hpp"
#include "engine/watch/file_stamp.hpp"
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

// Replaces a destination with bytes written as a stream. They go to a
// temporary file in the destination's folder that takes the destination's
// place only on commit, so a failed or interrupted run never leaves a cut
// destination; an uncommitted temporary file is removed by the destructor,
// and by the handlers of SIGINT, SIGTERM and SIGHUP (the console's control
// events on Windows). On Linux the temporary file has no name until it is
// complete, so that not even SIGKILL leaves it behind. A destination that is
// a symbolic link has the file it points to replaced, except another user's
// link in a folder anyone may write to (POSIX), which is refused as the
// kernel would; an existing file keeps its mode.
class ReplacementFile {
  public:
    ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    Outcome open(const SystemPath& destination);
    // After open: the destination as it must still be when the file takes
    // its place (its identity, size and time when it was read); if another
    // program has changed it meanwhile, commit fails and leaves it as it is.
    void expect(const FileStamp& stamp);
    // Before the first write: room for about size bytes, taken at once rather
    // than block by block as the bytes come; commit gives back what they did
    // not fill. Where the system takes no room ahead, the file grows as it is
    // written.
    void reserve(std::uint64_t size);
    // Buffered; the first failure is kept and returned by commit.
    void write(std::string_view bytes);
    // Asks the system to begin writing to the disk the bytes written so far
    // (those past the buffer) that no call before asked for, so that the
    // flush of settle or commit finds little left; on Linux, elsewhere
    // nothing. It may wait for the disk, so it is meant for a thread of its
    // own: it may run while another thread writes, as it reads only the end
    // written so far, but it must have returned before settle, commit or the
    // destructor begins, and never runs beside another call of its own.
    void startWriteOut();
    // Whether startWriteOut does anything here: a thread for it would
    // otherwise wait for nothing.
#ifdef __linux__
    static constexpr bool canStartWriteOut = true;
#else
    static constexpr bool canStartWriteOut = false;
#endif
    // The text as 8-bit bytes (see fileBytes).
    void writeText(TextView text);
    // Flushes the bytes written so far to the disk, ahead of commit, which
    // then has only to put the file in place; no more bytes follow.
    void settle();
    // Flushes the bytes to the disk and puts the file in the destination's
    // place.
    Outcome commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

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
