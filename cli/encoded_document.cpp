#include "cli/encoded_document.hpp"

#include "engine/hex_text.hpp"
#include "engine/output_document.hpp"
#include "platform/files.hpp"

#include <cstring>

namespace dz {

namespace {

// What is handed on at once: large enough that a buffered destination passes
// it straight through rather than copying it again.
constexpr std::size_t pieceSize = std::size_t{1} << 20;
// Room beyond a piece for the line that fills it; longer lines go on their own.
constexpr std::size_t slack = std::size_t{1} << 16;
constexpr std::string_view lineBreak = "\r\n";

} // namespace

EncodedDocument::EncodedDocument(Write write, Finish finish, Text destination, LogView* echo)
    : write_(std::move(write)), finish_(std::move(finish)), destination_(std::move(destination)),
      echo_(echo), buffer_(new char[pieceSize + slack]) {}

void EncodedDocument::filled(std::size_t size) {
    used_ += size;
    if (used_ >= pieceSize) {
        flush();
    }
}

void EncodedDocument::flush() {
    if (used_ > 0) {
        write_(std::string_view(buffer_.get(), used_));
        used_ = 0;
    }
}

void EncodedDocument::writeLine(TextView line) {
    if (echo_ != nullptr) {
        echo_->appendLine(line);
    }
    char* at = buffer_.get() + used_;
    // ASCII is the same in every 8-bit encoding of files; nearly every line
    // is ASCII and short, and is copied as it is checked, in one pass.
    if (line.size() + lineBreak.size() <= slack) {
        char16_t seen = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            seen |= line[i];
            at[i] = static_cast<char>(line[i]);
        }
        if (seen < 0x80) {
            std::memcpy(at + line.size(), lineBreak.data(), lineBreak.size());
            filled(line.size() + lineBreak.size());
            return;
        }
    }
    std::string bytes = platform::fileBytes(line);
    bytes += lineBreak;
    if (bytes.size() > slack) {
        flush();
        write_(bytes);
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
    char* at = buffer_.get() + used_;
    char* end = putRow(at, words);
    std::memcpy(end, lineBreak.data(), lineBreak.size());
    filled(static_cast<std::size_t>(end - at) + lineBreak.size());
}

Outcome EncodedDocument::deliver() {
    flush();
    Outcome outcome = finish_();
    if (!outcome.ok() && echo_ != nullptr && !destination_.empty()) {
        echo_->appendLine(notWrittenLine(destination_, outcome.reason()));
    }
    return outcome;
}

} // namespace dz
