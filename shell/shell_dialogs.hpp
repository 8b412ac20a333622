#pragma once

// The modal dialogs the shell shows. The program takes the system's; window
// tests put scripted answers in their place.

#include "platform/win32/win32_dialogs.hpp"

#include <functional>

namespace dz::shell {

struct ShellDialogs {
    std::function<Text(const platform::FileDialogRequest&)> askOpenPath;
    std::function<Text(const platform::FileDialogRequest&)> askSavePath;
    std::function<void(TextView text, TextView title)> showMessage;
};

inline ShellDialogs systemDialogs() {
    return {platform::askOpenPath, platform::askSavePath, platform::showMessage};
}

} // namespace dz::shell
