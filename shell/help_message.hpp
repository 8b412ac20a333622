#pragma once

#include "shell/shell_dialogs.hpp"

namespace dz::shell {

// The usage text: its lines joined by CR LF.
Text helpText();

void showHelp(const ShellDialogs& dialogs);

} // namespace dz::shell
