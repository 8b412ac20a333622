#pragma once

#include "cli/encoded_stretch.hpp"
#include "cli/threads/ordered_writer.hpp"
#include "engine/document/document_output.hpp"
#include "engine/document/line_sink.hpp"
#include "engine/run_ports.hpp"

#include <array>
#include <functional>
#include <memory>
#include <string_view>

namespace dz {

// The command line's way out for a document: each line encoded to the file's
// 8-bit bytes as it comes (code words straight to their digits), gathered in
// a buffer and handed on in large pieces, so that the document is never held
// whole. The pieces go out on a thread of its own while the next are made. The
// lines also go to the echo log when there is one.
class EncodedDocument final : public DocumentOutput {
  public:
    using Write = std::function<void(std::string_view bytes)>;
    using Finish = std::function<Outcome()>;
    using Reserve = std::function<void(std::size_t bytes)>;
    using Settle = std::function<void()>;

    // write takes each piece; finish, after the last, tells whether all of
    // them reached the destination; reserve, if any, takes the estimate of
    // the document's size before the first; settle, if any, takes the pieces
    // written so far to the disk ahead of finish. A failure is logged with
    // the destination's name (none: standard output, no line).
    EncodedDocument(Write write, Finish finish, Reserve reserve, Settle settle, Text destination,
                    LogView* echo);
    EncodedDocument(const EncodedDocument&) = delete;
    EncodedDocument& operator=(const EncodedDocument&) = delete;

    void expect(const DocumentSize& size) override;
    void writeLine(TextView line) override;
    void writeRow(std::span<const std::uint32_t> words) override;
    // Without the echo log, the stretches of large blocks are made on
    // several threads.
    void writeBlocks(const DocumentBlocks& blocks) override;
    Outcome deliver() override;
    // The settling on the calling thread, the work on one of its own.
    void settleWhile(const std::function<void()>& work) override;
    // Adds the stretch's bytes after the lines so far, and empties it for the
    // next.
    void addStretch(EncodedStretch& stretch);

  private:
    void settle();
    void filled(std::size_t size);
    void flush();
    char* filling() { return buffers_[current_].get(); } // the buffer being filled

    Finish finish_;
    Reserve reserve_;
    Settle settle_;
    Text destination_;
    LogView* echo_;
    std::unique_ptr<char[]> buffers_[2];
    std::size_t bufferPiece_[2] = {0, 0}; // the writer's number of each one's last piece
    std::size_t current_ = 0;
    std::size_t used_ = 0;
    // The pieces added, until they are written: as many as may wait for the
    // writer.
    std::array<EncodedStretch, OrderedWriter::waitingMost> outgoing_;
    std::array<std::size_t, OrderedWriter::waitingMost> outgoingPiece_{};
    std::size_t added_ = 0;
    OrderedWriter writer_; // last: it stops before the buffers go
};

} // namespace dz
