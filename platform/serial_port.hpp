#pragma once

// The serial ports of the machine, as lines to an interpreter's console.
// posix/ and win32/ each implement these functions.

#include "engine/send/serial_line.hpp"
#include "platform/system_path.hpp"

#include <cstdio>
#include <memory>

namespace dz::platform {

// Opens the port raw, 8 data bits, no parity, one stop bit, no flow control,
// at `baud` bits a second, and takes it for this process alone; none, and
// why (worded for the user: a missing or busy port, a missing permission
// with what grants it), when it cannot be had. The line is closed with it.
std::unique_ptr<SerialLine> openSerialPort(const SystemPath& port, unsigned baud, Outcome& outcome);

// Whether the stream is a terminal (a console on Windows), where a line that
// is rewritten in place can be shown.
bool isTerminal(std::FILE* stream);

} // namespace dz::platform
