#pragma once

#include "engine/base/outcome.hpp"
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
// control), then Ctrl-Z and the prompt that follows the saving. Each echo
// must be the line as sent, byte for byte. An error line from the
// interpreter is its refusal. After any failure, an interrupt included,
// Ctrl-C ends AUTOSAVE without keeping the lines, and the reason says
// whether the board came back to its prompt.
Outcome sendByAutosave(SerialLine& line, std::span<const std::uint8_t> program,
                       const SendPacing& pacing, const SendWatch& watch);

} // namespace dz
