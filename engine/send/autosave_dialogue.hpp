#pragma once

#include "engine/outcome.hpp"
#include "engine/send/serial_line.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace dz {

// The program's lines as the console takes them: split at LF, CR LF or CR,
// without their ends; a last line without an end counts too.
std::vector<std::string> programLines(std::span<const std::uint8_t> program);

// Puts the program into the interpreter by typing it: Ctrl-C and a return
// (stopping a running program), the prompt waited for, then AUTOSAVE, then
// each line once the interpreter echoed the one before (it may have no flow
// control), then Ctrl-Z and the prompt that follows the saving. An error line
// from the interpreter is its refusal; an interrupt sends Ctrl-C, which
// leaves AUTOSAVE without keeping the lines.
Outcome sendByAutosave(SerialLine& line, std::span<const std::uint8_t> program,
                       const SendPacing& pacing, const SendWatch& watch);

} // namespace dz
