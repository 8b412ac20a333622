#include "engine/findings/finding_rules.hpp"

#include "engine/findings/address_and_name_text.hpp"
#include "engine/findings/block_name_rules.hpp"
#include "engine/findings/branch_rules.hpp"
#include "engine/findings/build_rules.hpp"
#include "engine/findings/file_rules.hpp"
#include "engine/findings/findings_merge.hpp"
#include "engine/findings/float_rules.hpp"
#include "engine/findings/instruction_rules.hpp"

#include <array>
#include <iterator>

namespace dz {

bool FileFindings::counted(FindingKind kind) {
    return countFinding(found_, kind, keepPerKind_);
}

void FileFindings::keep(FindingKind kind, const std::string& text,
                        std::optional<std::uint32_t> address, std::string_view function) {
    found_.kept.push_back({kind, address, widenLatin1(shownName(function)), widenLatin1(text)});
}

void FileFindings::add(FindingKind kind, const std::string& text,
                       std::optional<std::uint32_t> address, std::string_view function) {
    addMade(
        kind, [&]() -> const std::string& { return text; }, address, function);
}

void FileFindings::add(FindingKind kind, Text text) {
    if (counted(kind)) {
        found_.kept.push_back({kind, std::nullopt, {}, std::move(text)});
    }
}

namespace {

constexpr FindingRule fileRule(FindingKind kind,
                               void (*inFile)(const ExaminedProgram&, FileFindings&),
                               bool mipsOnly = false) {
    FindingRule rule{kind};
    rule.inFile = inFile;
    rule.mipsOnly = mipsOnly;
    return rule;
}

constexpr FindingRule
instructionRule(FindingKind kind, std::uint64_t opcodes,
                bool (*finds)(const ExaminedProgram&, std::uint32_t, std::uint32_t),
                std::string (*message)(const ExaminedProgram&, std::uint32_t, std::uint32_t),
                bool (*looksAt)(const ExaminedProgram&, std::uint32_t) = nullptr) {
    FindingRule rule{kind};
    rule.opcodes = opcodes;
    rule.looksAt = looksAt;
    rule.finds = finds;
    rule.message = message;
    rule.mipsOnly = true;
    return rule;
}

constexpr FindingRule grouped(FindingRule rule) {
    rule.groupsByFunction = true;
    return rule;
}

constexpr bool mips = true;

constexpr FindingRule rules[] = {
    fileRule(FindingKind::FileKind, findFileKind),
    fileRule(FindingKind::DataSection, findDataSections),
    fileRule(FindingKind::MissingMain, findMissingMain),
    fileRule(FindingKind::DroppedFunctions, findDroppedFunctions),
    fileRule(FindingKind::BlockName, findRejectedBlockNames),
    fileRule(FindingKind::SharedAddress, findSharedAddresses, mips),
    fileRule(FindingKind::CompressedCode, findCompressedFunctions, mips),
    fileRule(FindingKind::CodeAhead, findCodeAhead, mips),
    fileRule(FindingKind::StartupCode, findStartupCode, mips),
    fileRule(FindingKind::UnnamedBlock, findUnnamedBlocks, mips),
    instructionRule(FindingKind::TailJump, opcodeBit(jumpOpcode), isTailJump, tailJumpMessage),
    instructionRule(FindingKind::CallOutsideWindow, opcodeBit(jumpOpcode) | opcodeBit(callOpcode),
                    isCallOutsideWindow, callOutsideWindowMessage),
    instructionRule(FindingKind::WindowCallOutsideText, opcodeBit(callOpcode),
                    isWindowCallOutsideText, windowCallOutsideTextMessage),
    instructionRule(FindingKind::FarCall, opcodeBit(callOpcode), isFarCall, farCallMessage),
    instructionRule(FindingKind::CrossBlockCall, opcodeBit(callOpcode), isCrossBlockCall,
                    crossBlockCallMessage),
    instructionRule(FindingKind::CompressedCall, opcodeBit(compressedCallOpcode), isCompressedCall,
                    compressedCallMessage),
    instructionRule(FindingKind::AbsoluteAddress, opcodeBit(loadUpperOpcode), loadsSectionAddress,
                    sectionAddressMessage, mayLoadSectionAddress),
    instructionRule(FindingKind::JumpTable, opcodeBit(loadUpperOpcode), loadsJumpTable,
                    jumpTableMessage, mayLoadSectionAddress),
    grouped(instructionRule(FindingKind::FloatInstruction, floatOpcodes, isFloatInstruction,
                            floatInstructionMessage)),
    instructionRule(FindingKind::PositionIndependent, opcodeBit(loadUpperOpcode),
                    setsGlobalPointerFromCallAddress, positionIndependentMessage,
                    mayStartGlobalPointer),
    instructionRule(FindingKind::CodeAddressWord, unusedOpcodes, isCodeAddressWord,
                    codeAddressWordMessage),
    instructionRule(FindingKind::CrossBlockBranch, branchOpcodes, isCrossBlockBranch,
                    crossBlockBranchMessage, mayBranchOutOfBlock),
};

// Each kind has exactly one rule, so that adding a kind without its rule,
// or a rule twice, does not build.
constexpr bool eachKindHasOneRule() {
    if (std::size(rules) != findingKindCount) {
        return false;
    }
    std::array<bool, findingKindCount> seen{};
    for (const FindingRule& rule : rules) {
        auto index = static_cast<std::size_t>(rule.kind);
        if (index >= findingKindCount || seen[index]) {
            return false;
        }
        seen[index] = true;
    }
    return true;
}
static_assert(eachKindHasOneRule(), "every finding kind needs exactly one rule");

constexpr std::array<FindingKind, findingKindCount> kindsOfRules() {
    std::array<FindingKind, findingKindCount> kinds{};
    for (std::size_t k = 0; k < findingKindCount; ++k) {
        kinds[k] = rules[k].kind;
    }
    return kinds;
}

constexpr std::array kinds = kindsOfRules();

} // namespace

std::span<const FindingRule> findingRules() {
    return rules;
}

std::span<const FindingKind> findingKinds() {
    return kinds;
}

} // namespace dz
