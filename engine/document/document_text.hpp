#pragma once

#include "engine/document/document_output.hpp"
#include "engine/run_ports.hpp"

#include <functional>
#include <utility>

namespace dz {

// The document held whole as UTF-16 text, each line followed by CR LF, as the
// clipboard and the window's file take it; every line also goes to the log.
// Delivered by the delivery given, which takes the whole text, or nowhere.
class DocumentText final : public DocumentOutput {
  public:
    using Delivery = std::function<Outcome(const Text& document)>;

    explicit DocumentText(LogView& log, Delivery delivery = {})
        : log_(log), delivery_(std::move(delivery)) {}
    void expect(const DocumentSize& size) override { text_.reserve(size.about); }
    void writeLine(TextView line) override;
    void writeRow(std::span<const std::uint32_t> words) override;
    Outcome deliver() override { return delivery_ ? delivery_(text_) : Outcome::success(); }

    const Text& text() const { return text_; }

  private:
    LogView& log_;
    Delivery delivery_;
    Text text_;
};

} // namespace dz
