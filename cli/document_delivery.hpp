#pragma once

#include "cli/byte_destination.hpp"
#include "cli/command_line_paths.hpp"
#include "cli/encoded_document.hpp"
#include "cli/standard_streams.hpp"
#include "cli/threads/write_out_thread.hpp"
#include "engine/document/document_block.hpp"
#include "engine/document/document_output.hpp"
#include "engine/document/program_splice.hpp"
#include "platform/replacement_file.hpp"
#include "platform/system_path.hpp"
#include "platform/text_encoding.hpp"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dz {

// Tells whether the user asked the run to end; it then leaves every
// destination as it was.
using Interrupted = std::function<bool()>;

// Whether the input still holds the bytes the document was made from; none:
// nothing to ask (a pipe).
using InputUnchanged = std::function<bool()>;

// The document's way to a file at its system path (the engine's text path
// only names it), through a replacement opened with the first bytes: a
// refused or interrupted run leaves no trace, and so does one whose input
// changed under it. The bytes of a large file start on their way to the disk
// while the next are written.
class DestinationBytes final : public ByteDestination {
  public:
    DestinationBytes(platform::SystemPath path, Interrupted interrupted,
                     InputUnchanged inputUnchanged)
        : path_(std::move(path)), interrupted_(std::move(interrupted)),
          inputUnchanged_(std::move(inputUnchanged)) {}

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
    InputUnchanged inputUnchanged_;
    platform::ReplacementFile file_;
    std::optional<Outcome> opened_;
    std::optional<FileStamp> expected_;
    WriteOutThread writeOut_{[this] { file_.startWriteOut(); }}; // after file_: ends first
};

// The program given to --into, as it was read: its bytes, and its stamp
// from before, which it must still have when it is replaced.
struct ReadProgram {
    std::string bytes;
    FileStamp stamp;
};

// The document's way into an existing program (--into): its blocks gathered
// as values as they are made, then spliced into the program's bytes, each
// line encoded to the file's bytes, which replace the program. Its lines
// only go to the echo log, when there is one. A refused splice
// writes nothing; neither does one that changes no byte, nor one whose
// program another program saved during the run.
class ProgramDocument final : public DocumentOutput {
  public:
    ProgramDocument(platform::SystemPath path, ReadProgram program, Interrupted interrupted,
                    InputUnchanged inputUnchanged, Text destination, LogView* echo)
        : file_(std::move(path), std::move(interrupted), inputUnchanged),
          program_(std::move(program.bytes)), inputUnchanged_(std::move(inputUnchanged)),
          destination_(std::move(destination)), echo_(echo) {
        file_.expect(program.stamp);
    }

    void expect(const DocumentSize&) override {}
    void writeLine(TextView line) override;
    void writeRow(std::span<const std::uint32_t> words) override;
    void writeBlocks(const DocumentBlocks& blocks) override;
    Outcome deliver() override;
    const ProgramSplice& splice() const { return splice_; }

  private:
    DestinationBytes file_;
    std::string program_;
    InputUnchanged inputUnchanged_;
    Text destination_;
    LogView* echo_;
    BlockGathering blocks_;
    ProgramSplice splice_;
};

// The document as it is made on its way to one destination: into the
// program given to --into, or encoded to the destination file or standard
// output.
class DocumentDelivery {
  public:
    // program: the bytes of the program given to --into, none without it.
    DocumentDelivery(const CommandLinePaths& paths, std::optional<ReadProgram> program,
                     Interrupted interrupted, InputUnchanged inputUnchanged, std::FILE* out,
                     LogView* echo);

    DocumentOutput& output() {
        return program_ ? static_cast<DocumentOutput&>(*program_) : *document_;
    }
    // After the delivery into a program: what became of its blocks.
    const ProgramSplice* splice() const { return program_ ? &program_->splice() : nullptr; }

  private:
    std::optional<ProgramDocument> program_; // with --into
    std::unique_ptr<ByteDestination> destination_;
    std::optional<EncodedDocument> document_; // else
};

} // namespace dz
