#include "engine/findings/examination.hpp"

#include "engine/findings/code_ranges.hpp"
#include "engine/findings/examined_program.hpp"
#include "engine/findings/finding_rules.hpp"

#include <variant>
#include <vector>

namespace dz {

Findings examine(const elf::ElfFile& file, ConversionMode mode, TextView mergeBlockName,
                 std::size_t keepPerKind, const FindingWording& wording,
                 const RangeExaminer& examiner) {
    ExaminedProgram program(file, mode);
    // The words and addresses mean MIPS code only in a MIPS file.
    bool mips = file.isMips();
    Findings findings;
    FileFindings fileFindings(findings, keepPerKind, mergeBlockName, wording);
    for (const FindingRule& rule : findingRules()) {
        if (rule.inFile && (mips || !rule.mipsOnly)) {
            rule.inFile(program, fileFindings);
        }
    }
    if (mips) {
        CodeRanges ranges(program, keepPerKind);
        std::vector<Findings> found(ranges.count());
        examiner.examineRanges(ranges, found);
        joinRangeFindings(findings, found, keepPerKind);
    }
    for (Finding& finding : findings.kept) {
        if (finding.repeats > 1) {
            finding.text += u"; " + decimalText(finding.repeats) + u" such instructions in " +
                            finding.function + u", the first shown";
        }
    }
    return findings;
}

Findings examine(std::span<const std::uint8_t> bytes, ConversionMode mode, TextView mergeBlockName,
                 std::size_t keepPerKind, const FindingWording& wording) {
    elf::OpenedElfFile opened = elf::openElfFile(bytes);
    if (const elf::ElfFile* file = std::get_if<elf::ElfFile>(&opened)) {
        return examine(*file, mode, mergeBlockName, keepPerKind, wording);
    }
    return {};
}

} // namespace dz
