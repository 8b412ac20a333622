#pragma once

// The common open and save dialogs and the message box.

#include "engine/base/text.hpp"

#include <windows.h>

#include <commdlg.h>

#include <vector>

namespace dz::platform {

struct FileDialogRequest {
    Text title;
    Text filter;        // "display|pattern|display|pattern"
    Text initialFolder; // empty: the one the system chooses (the last used)
};

// The foreground window when it belongs to this process, otherwise none.
HWND dialogOwner();

// The longest path the dialogs take, with its NUL: the most Windows paths
// hold. A longer one fails the dialog, as a cancel does; so does, under Wine,
// one of MAX_PATH characters or more (DialogPathGuard).
inline constexpr std::size_t pathCapacity = 32767;

// The dialog record together with the buffers it points into.
struct FileDialogRecord {
    OPENFILENAMEW record{};
    Text title;
    Text filter; // pairs separated by NUL, closed by one more NUL
    Text initialDir;
    std::vector<wchar_t> path;
};

void buildFileDialog(FileDialogRecord& dialog, const FileDialogRequest& request, HWND owner);

// The chosen path; empty when the dialog was cancelled or failed.
Text askOpenPath(const FileDialogRequest& request);
Text askSavePath(const FileDialogRequest& request);

void showMessage(TextView text, TextView title);

} // namespace dz::platform
