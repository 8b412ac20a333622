#include "shell/command_line.hpp"

#include "platform/win32/win32_text.hpp"

#include <shellapi.h>

namespace dz::shell {

std::vector<Text> commandLineArguments(const wchar_t* commandLine) {
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine, &count);
    std::vector<Text> result;
    if (arguments == nullptr) {
        return result;
    }
    for (int k = 1; k < count; ++k) {
        result.push_back(platform::fromWide(arguments[k]));
    }
    LocalFree(arguments);
    return result;
}

Text absolutePath(const Text& path) {
    DWORD length = GetFullPathNameW(platform::wideChars(path), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::vector<wchar_t> full(length);
    DWORD written = GetFullPathNameW(platform::wideChars(path), length, full.data(), nullptr);
    return written == 0 || written >= length ? path : platform::fromWide(full.data());
}

} // namespace dz::shell
