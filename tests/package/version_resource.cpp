// Prints the version resource of each file named, as Explorer's properties
// show it: the fixed file version, then the strings, "Key=value" a line.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t* const keys[] = {L"FileDescription", L"FileVersion", L"LegalCopyright",
                               L"ProductName", L"ProductVersion"};

bool printVersion(const wchar_t* file) {
    DWORD size = GetFileVersionInfoSizeW(file, nullptr);
    std::vector<char> data(size);
    void* fixed = nullptr;
    UINT length = 0;
    if (size == 0 || !GetFileVersionInfoW(file, 0, size, data.data()) ||
        !VerQueryValueW(data.data(), L"\\", &fixed, &length)) {
        std::printf("%ls: no version resource\n", file);
        return false;
    }
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    std::printf("%ls\nFixed=%u.%u.%u.%u\n", file, unsigned{HIWORD(info->dwFileVersionMS)},
                unsigned{LOWORD(info->dwFileVersionMS)}, unsigned{HIWORD(info->dwFileVersionLS)},
                unsigned{LOWORD(info->dwFileVersionLS)});
    for (const wchar_t* key : keys) {
        std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
        void* value = nullptr;
        if (VerQueryValueW(data.data(), path.c_str(), &value, &length)) {
            std::printf("%ls=%ls\n", key, static_cast<const wchar_t*>(value));
        }
    }
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    bool all = true;
    for (int i = 1; i < argc; ++i) {
        all = printVersion(argv[i]) && all;
    }
    return all ? 0 : 1;
}
