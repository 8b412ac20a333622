#pragma once

// What the engine needs from the world. Each platform implements these; tests
// and the command line drive the engine through them without a window.

#include "engine/document/block_keyword.hpp"
#include "engine/outcome.hpp"
#include "engine/text.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace dz {

class LogView {
  public:
    virtual ~LogView() = default;
    virtual void clear() = 0;
    virtual void appendLine(TextView line) = 0;
    // False for a log that drops every line, so that a line made only for
    // it (one for each of a hundred thousand functions) need not be made.
    virtual bool takesLines() const { return true; }
};

// Where the lines of a document go, as they are made. Each sink makes the
// text of a row of code words in its own form.
class LineSink {
  public:
    virtual ~LineSink() = default;
    virtual void writeLine(TextView line) = 0;
    // One to eight words: the indent, then each word's eight digits and a blank.
    virtual void writeRow(std::span<const std::uint32_t> words) = 0;
    // For a sink that takes the blocks apart: the next line is a block's
    // header, or its END line. Nothing by default.
    virtual void beginBlock(BlockKeyword) {}
    virtual void endBlock() {}
};

// How many characters a document takes: about, and at the least. A document
// held whole reserves the one; a file takes room for the other, which it
// never needs to give back.
struct DocumentSize {
    std::size_t about = 0;
    std::size_t atLeast = 0;
};

class DocumentBlocks;

// Where a run's document goes: its lines as they are made, then, after the
// last one, the delivery, which logs what failed.
class DocumentOutput : public LineSink {
  public:
    // Before the first line.
    virtual void expect(const DocumentSize& size) = 0;
    // Writes the blocks after the lines so far: by default stretch by
    // stretch, on the calling thread. An output may make the stretches on
    // threads of its own, as long as their lines come in their order.
    virtual void writeBlocks(const DocumentBlocks& blocks);
    virtual Outcome deliver() = 0;
    // Does the work while the lines so far are taken as near to their place
    // as they go without taking it (out of the buffers, onto the disk), on
    // threads of the output's own; deliver then does what is left. By
    // default the work alone.
    virtual void settleWhile(const std::function<void()>& work) { work(); }
};

class CodeRanges;
struct Findings;

// How the ranges of a program's code are examined, each into findings of its
// own, found[range]: by default one after another on the calling thread. A
// front end may examine them on threads of its own.
class RangeExaminer {
  public:
    virtual ~RangeExaminer() = default;
    virtual void examineRanges(const CodeRanges& ranges, std::span<Findings> found) const;
};

// The bytes of a file, or why it could not be read: held in memory, or a
// view of the file mapped read-only, released with the last copy of its
// keeper.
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

class InputFiles {
  public:
    virtual ~InputFiles() = default;
    virtual InputBytes readInput(const Text& path) = 0;
};

// Replaces the file at path with the document as 8-bit text; a failed write
// leaves the old file as it was.
class Destination {
  public:
    virtual ~Destination() = default;
    virtual Outcome replaceWith(const Text& path, TextView document) = 0;
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual bool putText(TextView document) = 0;
};

// Tells whether two paths name one file (the same device and file number), so
// that a run never writes over its own input.
class FileIdentity {
  public:
    virtual ~FileIdentity() = default;
    virtual bool sameFile(const Text& first, const Text& second) = 0;
};

struct LocalTime {
    int year = 0;
    int month = 1; // 1-12
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    virtual LocalTime now() = 0;
};

// What a file looks like from outside: a write, a replacement by rename, a
// deletion and a new file each change it.
struct FileStamp {
    bool exists = false;
    std::uint64_t volume = 0; // device, or volume serial number
    std::uint64_t file = 0;   // inode, or file index
    std::uint64_t size = 0;
    std::int64_t modified = 0; // in the system's units
    bool operator==(const FileStamp&) const = default;
};

enum class WatchEvent {
    Changed,    // the file may have changed
    Quiet,      // the time passed without a change
    Interrupted // the user asked the watch to end
};

// Watches one file.
class InputWatch {
  public:
    virtual ~InputWatch() = default;
    virtual FileStamp stamp() = 0;
    // Waits until the file may have changed, at most the milliseconds given
    // (none: without end).
    virtual WatchEvent wait(std::optional<int> milliseconds) = 0;
};

struct Ports {
    InputFiles& input;
    Destination& destination;
    Clipboard* clipboard; // none: the document stays off the clipboard
    Clock& clock;
    LogView& log;
    FileIdentity* identity = nullptr; // none: paths are not compared
};

} // namespace dz
