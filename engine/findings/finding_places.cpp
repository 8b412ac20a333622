#include "engine/findings/finding_places.hpp"

#include "engine/elf/line_table.hpp"

#include <string>

namespace dz {

namespace {

// The contents of the first section of that name, or none when the file has
// none or it does not lie wholly inside the file.
std::span<const std::uint8_t> sectionBytes(std::span<const std::uint8_t> bytes,
                                           const elf32::SectionTable& table,
                                           std::string_view name) {
    for (const elf32::Section& section : table.sections) {
        if (section.name == name) {
            bool inside =
                section.offset <= bytes.size() && section.size <= bytes.size() - section.offset;
            return inside ? bytes.subspan(section.offset, section.size)
                          : std::span<const std::uint8_t>{};
        }
    }
    return {};
}

} // namespace

void placeFindings(const ElfFile& file, Findings& findings) {
    std::vector<std::uint32_t> addresses;
    for (const Finding& finding : findings.kept) {
        if (finding.address) {
            addresses.push_back(*finding.address);
        }
    }
    if (addresses.empty()) {
        return;
    }
    elf::LineSections sections{sectionBytes(file.bytes, file.sections, ".debug_line"),
                               sectionBytes(file.bytes, file.sections, ".debug_line_str"),
                               sectionBytes(file.bytes, file.sections, ".debug_str")};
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
