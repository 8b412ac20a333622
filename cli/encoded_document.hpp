#pragma once

#include "engine/ports.hpp"

#include <functional>
#include <memory>
#include <string_view>

namespace dz {

// The command line's way out for a document: each line encoded to the file's
// 8-bit bytes as it comes (code words straight to their digits), gathered in
// a buffer and handed on in large pieces, so that the document is never held
// whole. The lines also go to the echo log when there is one.
class EncodedDocument final : public DocumentOutput {
  public:
    using Write = std::function<void(std::string_view bytes)>;
    using Finish = std::function<Outcome()>;

    // write takes each piece; finish, after the last, tells whether all of
    // them reached the destination. A failure is logged with the
    // destination's name (none: standard output, no line).
    EncodedDocument(Write write, Finish finish, Text destination, LogView* echo);
    EncodedDocument(const EncodedDocument&) = delete;
    EncodedDocument& operator=(const EncodedDocument&) = delete;

    void expect(std::size_t) override {}
    void writeLine(TextView line) override;
    void writeRow(std::span<const std::uint32_t> words) override;
    Outcome deliver() override;

  private:
    void filled(std::size_t size);
    void flush();

    Write write_;
    Finish finish_;
    Text destination_;
    LogView* echo_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

} // namespace dz
