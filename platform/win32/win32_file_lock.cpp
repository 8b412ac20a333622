#include "platform/file_watch.hpp"
#include "platform/replacement_lock.hpp"
#include "platform/win32/win32_device_names.hpp"
#include "platform/win32/win32_file_handle.hpp"
#include "platform/win32/win32_text.hpp"

#include <windows.h>

namespace dz::platform {

namespace {

// A byte no file reaches: locking it keeps every read and write of the file
// free, while the runs that lock it take turns.
constexpr DWORD lockedOffsetLow = 0xFFFFFFFE;
constexpr DWORD lockedOffsetHigh = 0x7FFFFFFF;

OVERLAPPED lockedByte() {
    OVERLAPPED place{};
    place.Offset = lockedOffsetLow;
    place.OffsetHigh = lockedOffsetHigh;
    return place;
}

} // namespace

// Shared every way, so that the replacement may take the file's name while
// it is open here and other programs may read and write it.
LockAttempt tryLockFile(const SystemPath& path) {
    if (namesADevice(path)) {
        return {};
    }
    FileHandle file(CreateFileW(wideChars(path), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || GetFileType(file.get()) != FILE_TYPE_DISK) {
        return {};
    }
    OVERLAPPED place = lockedByte();
    if (!LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &place)) {
        return {GetLastError() == ERROR_LOCK_VIOLATION ? LockTry::Busy : LockTry::Unlockable};
    }
    BY_HANDLE_FILE_INFORMATION locked;
    FileStamp now = stampOf(path);
    if (!GetFileInformationByHandle(file.get(), &locked) || !now.exists ||
        now.volume != locked.dwVolumeSerialNumber ||
        now.file !=
            ((static_cast<std::uint64_t>(locked.nFileIndexHigh) << 32) | locked.nFileIndexLow)) {
        return {LockTry::Moved};
    }
    HANDLE held = file.get();
    file.reset(INVALID_HANDLE_VALUE); // kept open: closing it ends the lock
    return {LockTry::Held, reinterpret_cast<std::intptr_t>(held)};
}

void releaseFileLock(std::intptr_t handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace dz::platform
