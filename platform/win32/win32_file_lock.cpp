#include "platform/file_stamp.hpp"
#include "platform/replacement_lock.hpp"
#include "platform/win32/win32_device_names.hpp"
#include "platform/win32/win32_text.hpp"

#include <windows.h>

namespace dz::platform {

// A mutex named after the file's volume and index rather than a lock on the
// file itself: Windows does not let a file that a handle holds open be
// replaced by rename. The name belongs to the file, not to its path, so a
// run that waited for a file that was replaced meanwhile finds a new name.
LockAttempt tryLockFile(const SystemPath& path) {
    if (namesADevice(path)) {
        return {};
    }
    FileStamp file = stampOf(path);
    if (!file.exists) {
        return {};
    }
    Text name = u"Local\\derirazazevu-" + hexNumber(file.volume) + u"-" + hexNumber(file.file);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, wideChars(name));
    if (mutex == nullptr) {
        return {};
    }
    DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited == WAIT_TIMEOUT) {
        CloseHandle(mutex);
        return {LockTry::Busy};
    }
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return {};
    }
    FileStamp now = stampOf(path);
    if (!now.exists || now.volume != file.volume || now.file != file.file) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
        return {LockTry::Moved};
    }
    return {LockTry::Held, reinterpret_cast<std::intptr_t>(mutex)};
}

void releaseFileLock(std::intptr_t handle) {
    ReleaseMutex(reinterpret_cast<HANDLE>(handle));
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

} // namespace dz::platform
