#include "encoded_document.hpp"

#include "files.hpp"
#include "hex_text.hpp"
#include "output_document.hpp"

#include <algorithm>
#include <cstring>

namespace dz {

namespace {

constexpr std::size_t bufferSize = std::size_t{1} << 16;
constexpr std::string_view lineBreak = "\r\n";

} // namespace

EncodedDocument::EncodedDocument(Write write, Finish finish, Text destination, LogView* echo)
    : write_(std::move(write)), finish_(std::move(finish)), destination_(std::move(destination)),
      echo_(echo), buffer_(new char[bufferSize]) {}

char* EncodedDocument::room(std::size_t size) {
    if (bufferSize - used_ < size) {
        flush();
    }
    return buffer_.get() + used_;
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
    // ASCII is the same in every 8-bit encoding of files; nearly every line
    // is ASCII, and this spares it the encoder's string.
    bool ascii = std::all_of(line.begin(), line.end(), [](char16_t c) { return c < 0x80; });
    if (ascii && line.size() + lineBreak.size() <= bufferSize) {
        char* at = std::transform(line.begin(), line.end(), room(line.size() + lineBreak.size()),
                                  [](char16_t c) { return static_cast<char>(c); });
        std::memcpy(at, lineBreak.data(), lineBreak.size());
        used_ += line.size() + lineBreak.size();
        return;
    }
    std::string bytes = platform::fileBytes(line);
    bytes += lineBreak;
    if (bytes.size() > bufferSize) {
        flush();
        write_(bytes);
        return;
    }
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    used_ += bytes.size();
}

void EncodedDocument::writeRow(std::span<const std::uint32_t> words) {
    if (echo_ != nullptr) {
        char16_t row[longestRow];
        echo_->appendLine(TextView(row, putRow(row, words)));
    }
    char* at = room(longestRow + lineBreak.size());
    char* end = putRow(at, words);
    std::memcpy(end, lineBreak.data(), lineBreak.size());
    used_ += static_cast<std::size_t>(end - at) + lineBreak.size();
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
