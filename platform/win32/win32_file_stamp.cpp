/*
 * Identifies a file by volume serial number and file index, and records its size and last write
 * time, all from one query on one handle; a path that cannot be opened or queried gives the
 * default stamp.
 */
#include "platform/file_stamp.hpp"
#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_text.hpp"

#include <windows.h>

namespace dz::platform {

FileStamp stampOf(const SystemPath& path) {
    // Backup semantics let the open succeed for a folder too.
    FileHandle file(CreateFileW(wideChars(path), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information;
    if (!file.valid() || !GetFileInformationByHandle(file.get(), &information)) {
        return {};
    }
    // Widened before the shift: high 1 and low 5 give 4294967301.
    auto join = [](DWORD high, DWORD low) { return std::uint64_t{high} << 32 | low; };
    return {true, information.dwVolumeSerialNumber,
            join(information.nFileIndexHigh, information.nFileIndexLow),
            join(information.nFileSizeHigh, information.nFileSizeLow),
            static_cast<std::int64_t>(join(information.ftLastWriteTime.dwHighDateTime,
                                           information.ftLastWriteTime.dwLowDateTime))};
}

} // namespace dz::platform
