#pragma once

#include "engine/document/document_output.hpp"
#include "engine/output_document.hpp"
#include "shell/window_ports.hpp"

#include <functional>

namespace dz::shell {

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

  private:
    DocumentText document_;
    LogView& log_;
    Text outputPath_;
    Destination& destination_;
    Clipboard* clipboard_;
    std::function<bool()> inputUnchanged_;
};

} // namespace dz::shell
