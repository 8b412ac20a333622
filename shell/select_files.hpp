#pragma once

#include "engine/file_selection.hpp"
#include "engine/ports.hpp"
#include "shell/shell_dialogs.hpp"

namespace dz::shell {

// Asks for the ELF file and the destination and logs the choice. Cancelling
// the open dialog empties the input path and the log and keeps the earlier
// destination.
void selectFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log);

} // namespace dz::shell
