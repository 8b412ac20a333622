#pragma once

#include "ports.hpp"

namespace dz {

// The document as UTF-16 text, each line followed by CR LF, as the clipboard
// and the window's file take it; every line also goes to the log.
class DocumentText final : public LineSink {
  public:
    explicit DocumentText(LogView& log) : log_(log) {}
    void writeLine(TextView line) override;
    void writeRow(std::span<const std::uint32_t> words) override;

    const Text& text() const { return text_; }
    Text take() { return std::move(text_); }

  private:
    LogView& log_;
    Text text_;
};

Text dateLine(TextView baseName, const LocalTime& time);

// Writes the date line and the "'" line.
void startDocument(LineSink& lines, TextView baseName, const LocalTime& time);

struct DeliveryOutcome {
    bool fileWritten = false;
    Text failure; // why the destination was not written
};

// Replaces the destination with the document (when a path is given) and puts
// it on the clipboard (when there is one).
DeliveryOutcome deliver(TextView document, const Text& outputPath, Destination& destination,
                        Clipboard* clipboard);

} // namespace dz
