#pragma once

#include "engine/document/document_output.hpp"
#include "engine/document/line_sink.hpp"
#include "engine/run_ports.hpp"

namespace dz {

// The document as UTF-16 text, each line followed by CR LF, as the clipboard
// and the window's file take it; every line also goes to the log.
class DocumentText final : public LineSink {
  public:
    explicit DocumentText(LogView& log) : log_(log) {}
    void writeLine(TextView line) override;
    void writeRow(std::span<const std::uint32_t> words) override;

    void reserve(std::size_t characters) { text_.reserve(characters); }
    const Text& text() const { return text_; }
    Text take() { return std::move(text_); }

  private:
    LogView& log_;
    Text text_;
};

// The log line of a destination that was not written.
Text notWrittenLine(TextView path, TextView reason);

// Why a document made from an input that changed under the run is not
// delivered.
inline constexpr TextView inputChanged =
    u"the input was changed by another program during the run; convert again once it is "
    u"complete";

} // namespace dz
