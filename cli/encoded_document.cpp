#include "cli/encoded_document.hpp"

#include "cli/threads/block_threads.hpp"
#include "cli/threads/work_threads.hpp"
#include "engine/document/line_break.hpp"
#include "engine/hex_text.hpp"
#include "engine/output_document.hpp"
#include "platform/files.hpp"

#include <algorithm>
#include <cstring>

namespace dz {

namespace {

// What is handed on at once: large enough that a buffered destination passes
// it straight through rather than copying it again.
constexpr std::size_t pieceSize = std::size_t{1} << 20;
// Room beyond a piece for the line that fills it; longer lines go on their own.
constexpr std::size_t slack = std::size_t{1} << 16;
// A piece's first buffer: most pieces fit in it.
constexpr std::size_t firstPieceRoom = std::size_t{1} << 19;

// Writes an ASCII line and its break at out, which has room for both, and
// returns the end; nullptr when the line is not ASCII. ASCII is the same in
// every 8-bit encoding of files; nearly every line is ASCII and short, and is
// copied as it is checked, in one pass.
char* putAsciiLine(char* out, TextView line) {
    char16_t seen = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        seen |= line[i];
        out[i] = static_cast<char>(line[i]);
    }
    if (seen >= 0x80) {
        return nullptr;
    }
    std::memcpy(out + line.size(), documentLineBreak.data(), documentLineBreak.size());
    return out + line.size() + documentLineBreak.size();
}

std::string encodedLine(TextView line) {
    std::string bytes = platform::fileBytes(line);
    bytes += documentLineBreak;
    return bytes;
}

char* putEncodedRow(char* out, std::span<const std::uint32_t> words) {
    char* end = putRow(out, words);
    std::memcpy(end, documentLineBreak.data(), documentLineBreak.size());
    return end + documentLineBreak.size();
}

} // namespace

char* EncodedPiece::grow(std::size_t size) {
    // Not zeroed: every byte is written before it is handed on.
    std::size_t capacity = std::max({2 * capacity_, used_ + size, firstPieceRoom});
    std::unique_ptr<char[]> grown(new char[capacity]);
    if (used_ > 0) {
        std::memcpy(grown.get(), buffer_.get(), used_);
    }
    buffer_ = std::move(grown);
    capacity_ = capacity;
    return buffer_.get() + used_;
}

void EncodedPiece::writeLine(TextView line) {
    char* at = room(line.size() + documentLineBreak.size());
    if (char* end = putAsciiLine(at, line)) {
        used_ = static_cast<std::size_t>(end - buffer_.get());
        return;
    }
    std::string bytes = encodedLine(line);
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
}

void EncodedPiece::writeRow(std::span<const std::uint32_t> words) {
    char* at = room(longestRow + documentLineBreak.size());
    used_ = static_cast<std::size_t>(putEncodedRow(at, words) - buffer_.get());
}

void EncodedPiece::swap(EncodedPiece& other) {
    std::swap(buffer_, other.buffer_);
    std::swap(capacity_, other.capacity_);
    std::swap(used_, other.used_);
}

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
        char16_t row[longestRow];
        echo_->appendLine(TextView(row, putRow(row, words)));
    }
    char* at = filling() + used_;
    filled(static_cast<std::size_t>(putEncodedRow(at, words) - at));
}

void EncodedDocument::writeBlocks(const DocumentBlocks& blocks) {
    // The log takes the lines in their order, one by one.
    if (echo_ != nullptr ||
        !makeBlocksOnThreads(blocks, [this](EncodedPiece& piece) { addPiece(piece); })) {
        dz::writeBlocks(blocks, *this);
        return;
    }
    blocks.writeEnd(*this);
}

void EncodedDocument::addPiece(EncodedPiece& piece) {
    flush();
    std::size_t slot = added_++ % outgoing_.size();
    writer_.waitFor(outgoingPiece_[slot]); // the piece that had the slot is out
    outgoing_[slot].swap(piece);
    piece.clear();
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
