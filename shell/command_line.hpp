#pragma once

#include "engine/base/text.hpp"

#include <vector>

namespace dz::shell {

// The arguments after the program's name, split as Windows programs split
// them (CommandLineToArgvW).
std::vector<Text> commandLineArguments(const wchar_t* commandLine);

// The path made absolute against the current folder, as the dialogs give
// paths; unchanged when that fails.
Text absolutePath(const Text& path);

} // namespace dz::shell
