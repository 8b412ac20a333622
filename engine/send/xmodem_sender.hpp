#pragma once

#include "engine/base/outcome.hpp"
#include "engine/send/serial_line.hpp"

#include <cstdint>
#include <span>
#include <string>

namespace dz {

// The 16-bit CRC of XMODEM (polynomial 0x1021, starting from 0).
std::uint16_t xmodemCrc(std::span<const std::uint8_t> bytes);

// Puts the program into the interpreter by XMODEM: Ctrl-C and a return,
// the prompt waited for, the interpreter's receive command, then the program
// in blocks of 128 bytes padded with Ctrl-Z, with the CRC when the receiver
// starts with "C", the checksum when it starts with NAK. A block is sent
// again on NAK or silence, up to the pacing's tries; two CAN from the
// receiver cancel, and so does an interrupt, which sends two CAN. Once the
// receiver acknowledged the end (EOT), the interpreter's prompt is waited
// for: an error line before it is its refusal. After a failure the board is
// brought back to its prompt, and the reason says whether it came.
Outcome sendByXmodem(SerialLine& line, std::span<const std::uint8_t> program,
                     const std::string& receiveCommand, const SendPacing& pacing,
                     const SendWatch& watch);

} // namespace dz
