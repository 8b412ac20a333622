#include "platform/file_identity.hpp"

#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_text.hpp"

#include <optional>

namespace dz::platform {

namespace {

struct Identity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const Identity&) const = default;
};

// None for a handle that is no file's, such as a pipe's or a console's.
std::optional<Identity> identityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information;
    if (file == INVALID_HANDLE_VALUE || file == nullptr || GetFileType(file) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file, &information)) {
        return std::nullopt;
    }
    return Identity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                    information.nFileIndexLow};
}

std::optional<Identity> identityOf(const Text& path) {
    // Attributes only, shared every way: the file may be open elsewhere.
    FileHandle file(CreateFileW(wideChars(path), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.valid() ? identityOf(file.get()) : std::nullopt;
}

} // namespace

bool sameFile(const SystemPath& first, const SystemPath& second) {
    std::optional<Identity> a = identityOf(first);
    return a && a == identityOf(second);
}

bool isStandardInput(const SystemPath& path) {
    std::optional<Identity> input = identityOf(GetStdHandle(STD_INPUT_HANDLE));
    return input && input == identityOf(path);
}

} // namespace dz::platform
