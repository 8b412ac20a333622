#pragma once

// The serial ports of the machine, as lines to an interpreter's console.
// posix/ and win32/ each implement these functions.

#include "engine/send/serial_line.hpp"
#include "platform/system_path.hpp"

#include <cstdio>
#include <memory>

namespace dz::platform {

// A port's line, or none and why it could not be had (worded for the user:
// a missing or busy port, a missing permission with what grants it). The
// port is closed with its line.
struct OpenedPort {
    Outcome outcome = Outcome::success();
    std::unique_ptr<SerialLine> line;
};

// Opens the port raw, 8 data bits, no parity, one stop bit, no flow control,
// at `baud` bits a second, and takes it for this process alone.
OpenedPort openSerialPort(const SystemPath& port, unsigned baud);

// Whether the stream is a terminal (a console on Windows), where a line that
// is rewritten in place can be shown.
bool isTerminal(std::FILE* stream);

} // namespace dz::platform
