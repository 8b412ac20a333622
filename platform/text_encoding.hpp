#pragma once

// The forms of text outside the program: in files and in messages. posix/
// and win32/ each implement these functions.

#include "engine/base/text.hpp"

#include <string>

namespace dz::platform {

// The 8-bit form of text in files: the ANSI code page on Windows, ISO-8859-1
// with "?" for other characters elsewhere.
std::string fileBytes(TextView text);

// The form of text in messages for the user: the locale's encoding (set by
// the program from the environment), on Windows the console's code page, or
// the ANSI code page when standard error is no console.
std::string messageBytes(TextView text);

// A command line argument as a message shows it: the bytes as given on POSIX,
// where they already are in the terminal's encoding.
std::string messageBytesOfArgument(const std::string& argument);

} // namespace dz::platform
