#pragma once

// A run through the engine's entry with the document held in memory, as the
// tests read it: UTF-16 lines, each followed by CR LF.

#include "engine/conversion_run.hpp"
#include "engine/output_document.hpp"
#include "tests/support/test_ports.hpp"

#include <cstdint>
#include <vector>

namespace dz::test {

// Holds the document whole and delivers it nowhere; each line also goes to
// the log.
class HeldDocument final : public DocumentOutput {
  public:
    explicit HeldDocument(LogView& log) : document_(log) {}
    void expect(const DocumentSize& size) override { document_.reserve(size.about); }
    void writeLine(TextView line) override { document_.writeLine(line); }
    void writeRow(std::span<const std::uint32_t> words) override { document_.writeRow(words); }
    Outcome deliver() override {
        delivered = true;
        return Outcome::success();
    }

    const Text& text() const { return document_.text(); }
    bool delivered = false;

  private:
    DocumentText document_;
};

struct HeldRun {
    RunReport report;
    Text document; // empty when the run was refused
    bool delivered = false;
};

// Converts the bytes as the request says, logging into the world's log at its
// clock's time.
inline HeldRun convertHeld(TestWorld& world, std::vector<std::uint8_t> bytes,
                           const ConversionRequest& request) {
    HeldDocument output(world.log);
    RunReport report = convertElf({Outcome::success(), std::move(bytes)}, request,
                                  {world.clock, world.log}, output);
    return {std::move(report), output.text(), output.delivered};
}

} // namespace dz::test
