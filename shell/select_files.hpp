#pragma once

#include "engine/file_selection.hpp"
#include "engine/run_ports.hpp"
#include "shell/shell_dialogs.hpp"

#include <optional>

namespace dz::shell {

// Asks for the ELF file and the destination and logs the choice. Cancelling
// the open dialog empties the input path and the log and keeps the earlier
// destination.
void selectFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log);

// What the open dialog asks for the ELF file with.
platform::FileDialogRequest elfFileRequest();

// The open dialog's request after the file at this path was refused: its
// title says why, and it opens in the file's folder.
platform::FileDialogRequest requestAfterRefusal(const Text& path, const Text& reason);

// Asks for the ELF file as selectFiles does (with this request), without
// emptying the log first, and takes the destination given, or else asks for
// it. Cancelling keeps the log and, when one was given, takes the
// destination all the same.
void askFiles(FileSelection& selection, const ShellDialogs& dialogs, LogView& log,
              const std::optional<Text>& destination,
              const platform::FileDialogRequest& request = elfFileRequest());

// The destination given: its path with ".bas" when its name has no ".", and
// the block name.
void takeDestination(FileSelection& selection, const Text& destination);

// Asks for the destination: its path with ".bas" when its name has no ".",
// and the block name; none when the dialog is cancelled.
void askDestination(FileSelection& selection, const ShellDialogs& dialogs);

// Empties the log and shows the selection in five lines.
void logSelection(const FileSelection& selection, LogView& log);

} // namespace dz::shell
