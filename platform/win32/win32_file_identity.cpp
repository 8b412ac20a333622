#include "platform/file_identity.hpp"

#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_text.hpp"

#include <array>
#include <cstring>
#include <optional>

namespace dz::platform {

namespace {

struct Identity {
    DWORD volume;
    DWORD indexHigh;
    DWORD indexLow;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identityOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information;
    if (!GetFileInformationByHandle(file, &information)) {
        return std::nullopt;
    }
    return Identity{information.dwVolumeSerialNumber, information.nFileIndexHigh,
                    information.nFileIndexLow};
}

// The long form of a file's identity, which Wine also gives for a handle it
// made from a Unix descriptor (a file given with "<"), where
// GetFileInformationByHandle fails; the volume of such a handle reads 0.
struct LongIdentity {
    ULONGLONG volume;
    std::array<BYTE, 16> file;
};

std::optional<LongIdentity> longIdentityOf(HANDLE file) {
    FILE_ID_INFO information;
    if (!GetFileInformationByHandleEx(file, FileIdInfo, &information, sizeof information)) {
        return std::nullopt;
    }
    LongIdentity identity{information.VolumeSerialNumber, {}};
    std::memcpy(identity.file.data(), information.FileId.Identifier, identity.file.size());
    return identity;
}

FileHandle attributesOf(const Text& path) {
    // Attributes only, shared every way: the file may be open elsewhere.
    return FileHandle(CreateFileW(wideChars(path), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::optional<Identity> identityOf(const Text& path) {
    FileHandle file = attributesOf(path);
    return file.valid() ? identityOf(file.get()) : std::nullopt;
}

} // namespace

bool sameFile(const SystemPath& first, const SystemPath& second) {
    std::optional<Identity> a = identityOf(first);
    return a && a == identityOf(second);
}

bool namesStandardOutput(const SystemPath&) {
    return false;
}

bool namesStandardInput(const SystemPath&) {
    return false;
}

bool isStandardInput(const SystemPath& path) {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr || GetFileType(input) != FILE_TYPE_DISK) {
        return false; // a pipe or a console is no file of a path
    }
    FileHandle file = attributesOf(path);
    std::optional<LongIdentity> a = longIdentityOf(input);
    std::optional<LongIdentity> b = file.valid() ? longIdentityOf(file.get()) : std::nullopt;
    return a && b && a->file == b->file && (a->volume == b->volume || a->volume == 0);
}

} // namespace dz::platform
