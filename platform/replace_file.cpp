#include "platform/files.hpp"

namespace dz::platform {

namespace {

constexpr std::size_t chunkCharacters = 1 << 16;

} // namespace

void ReplacementFile::writeText(TextView text) {
    forEachChunk(text, chunkCharacters, [&](TextView chunk) { write(fileBytes(chunk)); });
}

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
