/*
 * Splits paths as text, without asking the file system.
 */
#include "platform/system_path.hpp"

namespace dz::platform {

// "C:\out\a.bas" gives "C:\out", but "C:\a.bas" keeps its separator, since "C:" alone means the
// drive's current folder; "a.bas" gives ".".
SystemPath folderOf(const SystemPath& path) {
    std::size_t separator = path.find_last_of(u"\\/");
    if (separator != Text::npos) {
        return separator == 0 || path[separator - 1] == u':' ? path.substr(0, separator + 1)
                                                             : path.substr(0, separator);
    }
    return path.size() >= 2 && path[1] == u':' ? path.substr(0, 2) : Text(u".");
}

SystemPath namePart(const SystemPath& path) {
    std::size_t separator = path.find_last_of(u"\\/:");
    return separator == Text::npos ? path : path.substr(separator + 1);
}

} // namespace dz::platform
