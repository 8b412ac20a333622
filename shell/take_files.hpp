#pragma once

#include "engine/file_selection.hpp"
#include "engine/input_bytes.hpp"
#include "engine/run_ports.hpp"
#include "shell/shell_dialogs.hpp"

#include <optional>

namespace dz::shell {

// Files given without the open dialog: dropped onto the window or named on
// the command line. An input that cannot be read or whose first bytes are not
// those of an ELF32 little-endian file is refused with one log line (which
// says that the files chosen before stay, when there are any), and the
// selection stays as it was. Otherwise it becomes the input; the destination
// is the one given (".bas" appended when its name has no "."), else the one
// chosen before, else the one the save dialog asks for; and the log shows the
// selection as after "New". Returns why the input was refused; nothing when
// it was taken.
std::optional<Text> takeFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log,
                              const Text& inputPath, const std::optional<Text>& destination);

} // namespace dz::shell
