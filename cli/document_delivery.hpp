#pragma once

#include "cli/byte_destination.hpp"
#include "cli/command_line_paths.hpp"
#include "cli/encoded_document.hpp"
#include "cli/standard_streams.hpp"
#include "engine/program_splice.hpp"
#include "platform/files.hpp"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace dz {

// Tells whether the user asked the run to end; it then leaves every
// destination as it was.
using Interrupted = std::function<bool()>;

// The document's way to a file at its system path (the engine's text path
// only names it), through a replacement opened with the first bytes: a
// refused or interrupted run leaves no trace.
class DestinationBytes final : public ByteDestination {
  public:
    DestinationBytes(platform::SystemPath path, Interrupted interrupted)
        : path_(std::move(path)), interrupted_(std::move(interrupted)) {}

    // Before the first bytes: the destination as it must still be when the
    // document takes its place.
    void expect(const FileStamp& stamp) { expected_ = stamp; }
    // Opens the destination and takes room there for about size bytes.
    void reserve(std::size_t size) override;
    void write(std::string_view bytes) override;
    void settle() override;
    Outcome finish() override;

  private:
    const Outcome& open();
    bool interrupted() const { return interrupted_ && interrupted_(); }

    platform::SystemPath path_;
    Interrupted interrupted_;
    platform::ReplacementFile file_;
    std::optional<Outcome> opened_;
    std::optional<FileStamp> expected_;
};

// The program given to --into, as it was read: its bytes, and its stamp
// from before, which it must still have when it is replaced.
struct ReadProgram {
    std::string bytes;
    FileStamp stamp;
};

// The document's way into an existing program (--into): gathered whole, its
// blocks spliced into the program's bytes, which then replace the program.
// A refused splice writes nothing; neither does one that changes no byte, nor
// one whose program another program saved during the run.
class ProgramBytes final : public ByteDestination {
  public:
    ProgramBytes(platform::SystemPath path, ReadProgram program, Interrupted interrupted)
        : file_(std::move(path), std::move(interrupted)), program_(std::move(program.bytes)) {
        file_.expect(program.stamp);
    }

    void write(std::string_view bytes) override { document_ += bytes; }
    Outcome finish() override;
    const ProgramSplice& splice() const { return splice_; }

  private:
    DestinationBytes file_;
    std::string program_;
    std::string document_;
    ProgramSplice splice_;
};

// The document as it is made, encoded, on its way to one destination: into
// the program given to --into, to the destination file, or to standard
// output.
class DocumentDelivery {
  public:
    // program: the bytes of the program given to --into, none without it.
    DocumentDelivery(const CommandLinePaths& paths, std::optional<ReadProgram> program,
                     Interrupted interrupted, std::FILE* out, LogView* echo);

    DocumentOutput& output() { return document_; }
    // After the delivery into a program: what became of its blocks.
    const ProgramSplice* splice() const { return program_ ? &program_->splice() : nullptr; }

  private:
    std::unique_ptr<ByteDestination> destination_;
    const ProgramBytes* program_ = nullptr; // the destination, with --into
    EncodedDocument document_;
};

} // namespace dz
