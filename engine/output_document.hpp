#pragma once

#include "engine/base/local_time.hpp"
#include "engine/document/document_output.hpp"
#include "engine/document/line_sink.hpp"
#include "engine/ports.hpp"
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

Text dateLine(TextView baseName, const LocalTime& time);

// Writes the date line and the "'" line.
void startDocument(LineSink& lines, TextView baseName, const LocalTime& time);

// The log line of a destination that was not written.
Text notWrittenLine(TextView path, TextView reason);

// Why a document made from an input that changed under the run is not
// delivered.
inline constexpr TextView inputChanged =
    u"the input was changed by another program during the run; convert again once it is "
    u"complete";

// The window's way out: the document held whole, then the destination (when
// a path is given) replaced with it and the clipboard (when there is one)
// filled. A failure of either is logged; the file's comes first.
class WholeDocument final : public DocumentOutput {
  public:
    WholeDocument(LogView& log, Text outputPath, Destination& destination, Clipboard* clipboard)
        : document_(log), log_(log), outputPath_(std::move(outputPath)), destination_(destination),
          clipboard_(clipboard) {}
    void expect(const DocumentSize& size) override { document_.reserve(size.about); }
    void writeLine(TextView line) override { document_.writeLine(line); }
    void writeRow(std::span<const std::uint32_t> words) override { document_.writeRow(words); }
    // The input's check (see InputBytes): a document made while another
    // program changed the input goes nowhere.
    void requireUnchanged(std::function<bool()> inputUnchanged) {
        inputUnchanged_ = std::move(inputUnchanged);
    }
    Outcome deliver() override;

    const Text& text() const { return document_.text(); }
    Text take() { return document_.take(); }

  private:
    DocumentText document_;
    LogView& log_;
    Text outputPath_;
    Destination& destination_;
    Clipboard* clipboard_;
    std::function<bool()> inputUnchanged_;
};

} // namespace dz
