#include "platform/system_path.hpp"
#include "platform/win32/win32_device_names.hpp"
#include "platform/win32/win32_text.hpp"

#include <windows.h>

namespace dz::platform {

Outcome takesAFile(const SystemPath& path) {
    if (namesADevice(path)) {
        return Outcome::failure(u"not a regular file");
    }
    DWORD attributes = GetFileAttributesW(wideChars(path));
    // A name ending in a separator is a folder's, whether or not there is one.
    if (path.ends_with(u'\\') || path.ends_with(u'/')) {
        return attributes == INVALID_FILE_ATTRIBUTES ? systemFailure(GetLastError())
                                                     : Outcome::failure(u"is a folder");
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Outcome::failure(u"is a folder");
    }
    return Outcome::success();
}

} // namespace dz::platform
