#include "cli/encoded_document.hpp"

#include "cli/encoded_lines.hpp"
#include "cli/threads/block_threads.hpp"
#include "cli/threads/work_threads.hpp"
#include "engine/document/document_output.hpp"
#include "engine/document/line_break.hpp"
#include "engine/document/row_text.hpp"
#include "platform/text_encoding.hpp"

#include <algorithm>
#include <cstring>

namespace dz {

namespace {

// What is handed on at once: large enough that a buffered destination passes
// it straight through rather than copying it again.
constexpr std::size_t pieceSize = std::size_t{1} << 20;
// Room beyond a piece for the line that fills it; longer lines go on their own.
constexpr std::size_t slack = std::size_t{1} << 16;
} // namespace

EncodedDocument::EncodedDocument(Write write, Finish finish, Reserve reserve, Settle settle,
                                 Text destination, LogView* echo)
    : finish_(std::move(finish)), reserve_(std::move(reserve)), settle_(std::move(settle)),
      destination_(std::move(destination)),
      // Not zeroed, so that pages of them never written take no memory.
      echo_(echo), buffers_{std::unique_ptr<char[]>(new char[pieceSize + slack]),
                            std::unique_ptr<char[]>(new char[pieceSize + slack])},
      writer_(std::move(write)) {}

// The file takes about a byte for each of the document's characters. The
// room is taken for the least the document takes: room left over would be
// given back at the end, which some file systems do at the cost of a
// request to the disk while the run waits.
void EncodedDocument::expect(const DocumentSize& size) {
    if (reserve_ && size.atLeast > 0) {
        reserve_(size.atLeast);
    }
}

void EncodedDocument::filled(std::size_t size) {
    used_ += size;
    if (used_ >= pieceSize) {
        flush();
    }
}

void EncodedDocument::flush() {
    if (used_ > 0) {
        bufferPiece_[current_] = writer_.hand(std::string_view(filling(), used_));
        current_ ^= 1;
        writer_.waitFor(bufferPiece_[current_]); // the other buffer is out
        used_ = 0;
    }
}

void EncodedDocument::writeLine(TextView line) {
    if (echo_ != nullptr) {
        echo_->appendLine(line);
    }
    char* at = filling() + used_;
    if (line.size() + documentLineBreak.size() <= slack) {
        if (char* end = putAsciiLine(at, line)) {
            filled(static_cast<std::size_t>(end - at));
            return;
        }
    }
    std::string bytes = encodedLine(line);
    if (bytes.size() > slack) {
        flush();
        writer_.waitFor(writer_.hand(bytes));
        return;
    }
    std::memcpy(at, bytes.data(), bytes.size());
    filled(bytes.size());
}

void EncodedDocument::writeRow(std::span<const std::uint32_t> words) {
    if (echo_ != nullptr) {
        echo_->appendLine(RowText(words).text());
    }
    char* at = filling() + used_;
    filled(static_cast<std::size_t>(putEncodedRow(at, words) - at));
}

void EncodedDocument::writeBlocks(const DocumentBlocks& blocks) {
    // The log takes the lines in their order, one by one.
    if (echo_ != nullptr ||
        !makeBlocksOnThreads(blocks, [this](EncodedStretch& stretch) { addStretch(stretch); })) {
        dz::writeBlocks(blocks, *this);
        return;
    }
    blocks.writeEnd(*this);
}

void EncodedDocument::addStretch(EncodedStretch& stretch) {
    flush();
    std::size_t slot = added_++ % outgoing_.size();
    writer_.waitFor(outgoingPiece_[slot]); // the piece that had the slot is out
    outgoing_[slot].swap(stretch);
    stretch.clear();
    outgoingPiece_[slot] = writer_.hand(outgoing_[slot].bytes());
}

void EncodedDocument::settleWhile(const std::function<void()>& work) {
    if (!runTogether(2, [&](std::size_t task) { task == 0 ? settle() : work(); })) {
        work();
    }
}

void EncodedDocument::settle() {
    flush();
    writer_.wait();
    if (settle_) {
        settle_();
    }
}

Outcome EncodedDocument::deliver() {
    flush();
    writer_.wait();
    Outcome outcome = finish_();
    if (!outcome.ok() && echo_ != nullptr && !destination_.empty()) {
        echo_->appendLine(notWrittenLine(destination_, outcome.reason()));
    }
    return outcome;
}

} // namespace dz
