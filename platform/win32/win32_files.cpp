#include "files.hpp"

#include <windows.h>

namespace dz::platform {

// Placeholder until the Windows file layer lands.
InputBytes readWholeFile(const Text&) {
    return {};
}
WriteOutcome replaceFile(const Text&, TextView) {
    return {};
}
std::string fileBytes(TextView text) {
    return narrowLatin1(text);
}

} // namespace dz::platform
