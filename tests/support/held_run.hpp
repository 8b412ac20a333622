#pragma once

// A run through the engine's entry with the document held in memory, as the
// tests read it: UTF-16 lines, each followed by CR LF.

#include "engine/conversion_run.hpp"
#include "engine/document/document_text.hpp"
#include "tests/support/test_ports.hpp"

#include <cstdint>
#include <vector>

namespace dz::test {

struct HeldRun {
    RunReport report;
    Text document; // empty when the run was refused
    bool delivered = false;
};

// Converts the bytes as the request says, logging into the world's log at its
// clock's time.
inline HeldRun convertHeld(TestWorld& world, std::vector<std::uint8_t> bytes,
                           const ConversionRequest& request) {
    bool delivered = false;
    DocumentText output(world.log, [&delivered](const Text&) {
        delivered = true;
        return Outcome::success();
    });
    RunReport report = convertElf({Outcome::success(), std::move(bytes)}, request,
                                  {world.clock, world.log}, output);
    return {std::move(report), output.text(), delivered};
}

} // namespace dz::test
