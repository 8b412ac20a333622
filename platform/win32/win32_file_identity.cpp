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

std::optional<Identity> identityOf(const Text& path) {
    // Attributes only, shared every way: the file may be open elsewhere.
    FileHandle file(CreateFileW(wideChars(path), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &information)) {
        return std::nullopt;
    }
    return Identity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                    information.nFileIndexLow};
}

} // namespace

bool sameFile(const SystemPath& first, const SystemPath& second) {
    std::optional<Identity> a = identityOf(first);
    return a && a == identityOf(second);
}

} // namespace dz::platform
