#include "engine/findings/source_places.hpp"

#include "engine/elf/line_table.hpp"

#include <string>

namespace dz {

void placeFindings(const elf::ElfFile& file, Findings& findings) {
    std::vector<std::uint32_t> addresses;
    for (const Finding& finding : findings.kept) {
        if (finding.address) {
            addresses.push_back(*finding.address);
        }
    }
    if (addresses.empty()) {
        return;
    }
    elf::LineSections sections{file.wholeSection(".debug_line"),
                               file.wholeSection(".debug_line_str"),
                               file.wholeSection(".debug_str")};
    if (sections.lines.empty()) {
        return;
    }
    std::vector<std::optional<elf::SourceLine>> places = elf::sourceLines(sections, addresses);
    auto place = places.begin();
    for (Finding& finding : findings.kept) {
        if (!finding.address) {
            continue;
        }
        if (*place) {
            // gcc writes the names as it was given them: UTF-8 on the systems
            // it runs on.
            finding.sourceFile = fromUtf8((*place)->file);
            finding.sourceLine = (*place)->line;
        }
        ++place;
    }
}

} // namespace dz
