#include "platform/replacement_file.hpp"
#include "platform/system_path.hpp"

namespace dz::platform {

Outcome replaceFile(const Text& path, TextView document) {
    ReplacementFile file;
    Outcome outcome = file.open(systemPathOf(path));
    if (outcome.ok()) {
        file.writeText(document);
        outcome = file.commit();
    }
    return outcome;
}

} // namespace dz::platform
