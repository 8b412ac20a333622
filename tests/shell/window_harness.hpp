#pragma once

// Drives the real main window in-process: the dialogs answer from a script,
// buttons are pressed with BM_CLICK, and the log, clipboard and files are read
// back as the user would find them.

#include "shell/shell.hpp"

#include <deque>
#include <vector>

namespace dz::shell::testing {

struct ScriptedDialogs {
    std::deque<Text> openAnswers; // an empty answer: the dialog was cancelled
    std::deque<Text> saveAnswers;
    std::vector<platform::FileDialogRequest> openRequests;
    std::vector<platform::FileDialogRequest> saveRequests;
    std::vector<std::pair<Text, Text>> messages; // text, title

    ShellDialogs dialogs();
};

// A WM_DROPFILES handle of these paths, as the shell makes it; the window
// that takes the message frees it.
HGLOBAL droppedFiles(const std::vector<Text>& paths);

// Runs the window's message loop until the messages posted so far are handled.
void pumpMessages(const MainWindow& window);

// A fixture path in the form Wine's Windows side reads.
Text fixturePath(const char* name);

// The control's text with each paragraph break shown as "\n".
Text controlText(HWND richEdit);
std::vector<Text> logLines(HWND richEdit);
// Whether the rich edit's last line stands whole in its view.
bool showsLastLine(HWND richEdit);

Text clipboardText();
void putClipboardMarker(TextView marker);

// The document's lines, split at CR LF, without the final empty one.
std::vector<Text> documentLines(TextView document);

void click(HWND control);

} // namespace dz::shell::testing
