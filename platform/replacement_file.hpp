#pragma once

#include "engine/base/outcome.hpp"
#include "engine/base/text.hpp"
#include "engine/watch/file_stamp.hpp"
#include "platform/system_path.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace dz::platform {

// Why a commit left a destination that was expected as it was: it was not.
inline constexpr TextView destinationChanged =
    u"the file was changed by another program during the run";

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
    // program has changed it meanwhile, commit fails with destinationChanged
    // and leaves it as it is.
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
    static const bool canStartWriteOut;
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

} // namespace dz::platform
