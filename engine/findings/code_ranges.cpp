#include "engine/findings/code_ranges.hpp"

#include "engine/base/byte_reader.hpp"
#include "engine/findings/address_and_name_text.hpp"
#include "engine/findings/finding_rules.hpp"
#include "engine/findings/findings_merge.hpp"
#include "engine/findings/range_examiner.hpp"

#include <algorithm>

namespace dz {

namespace {

// A large program's code is examined in ranges of at least this many words.
constexpr std::uint64_t wordsPerRange = std::uint64_t{1} << 16;

} // namespace

CodeRanges::CodeRanges(const ExaminedProgram& program, std::size_t keepPerKind)
    : program_(program), keepPerKind_(keepPerKind), dispatch_(findingRules()) {
    // Compressed code has its own encoding; most files have none, and then
    // no word needs the function it lies in.
    const std::vector<elf::ElfFunction>& functions = program.elf().functions();
    anyCompressed_ = std::any_of(functions.begin(), functions.end(),
                                 [](auto& function) { return isCompressed(function); });
    words_ = (program.elf().codeBytes().size() + 3) / 4;
    count_ = static_cast<std::size_t>(std::max<std::uint64_t>(1, words_ / wordsPerRange));
}

Findings CodeRanges::examine(std::size_t range) const {
    std::uint64_t first = words_ * range / count_;
    std::uint64_t end = words_ * (range + 1) / count_;
    ByteReader reader(program_.elf().codeBytes());
    reader.seek(first * 4);
    Findings found;
    auto address = static_cast<std::uint32_t>(program_.textStart() + first * 4);
    reader.readU32s(end - first, [&](std::uint32_t word) {
        if (dispatch_.mayFind(program_, word)) {
            codeWord(found, address, word);
        }
        address += 4;
    });
    return found;
}

// Out of the loop over the words, which stays small enough to inline
// (compilers that do not know the attribute ignore it).
[[gnu::noinline]] void CodeRanges::codeWord(Findings& found, std::uint32_t address,
                                            std::uint32_t word) const {
    const elf::ElfFunction* function =
        anyCompressed_ ? program_.functionCovering(address) : nullptr;
    if ((function && isCompressed(*function)) || program_.leavesOut(address)) {
        return;
    }
    // The text is built only for a finding that is kept: a large program
    // may hold hundreds of thousands of one kind.
    dispatch_.dispatch(program_, address, word, [&](const FindingRule& rule) {
        FunctionRun* run = nullptr;
        if (rule.groupsByFunction && keepPerKind_ != keepAll) {
            const elf::ElfFunction* covering = program_.functionCovering(address);
            std::optional<std::uint32_t> in;
            if (covering) {
                in = covering->address;
            }
            run = &found.runs[rule.kind];
            if (run->function && run->function == in) {
                if (run->kept) {
                    ++found.kept[*run->kept].repeats;
                }
                return;
            }
            *run = {in ? in : std::optional<std::uint32_t>(address), std::nullopt};
        }
        if (countFinding(found, rule.kind, keepPerKind_)) {
            found.kept.push_back(
                {rule.kind, address, widenLatin1(program_.coveringName(address)),
                 widenLatin1(hex8(address) + program_.coveringInParentheses(address) + ": " +
                             rule.message(program_, address, word))});
            if (run) {
                run->kept = found.kept.size() - 1;
            }
        }
    });
}

void RangeExaminer::examineRanges(const CodeRanges& ranges, std::span<Findings> found) const {
    for (std::size_t range = 0; range < ranges.count(); ++range) {
        found[range] = ranges.examine(range);
    }
}

void joinRangeFindings(Findings& findings, std::span<Findings> found, std::size_t keepPerKind) {
    for (Findings& range : found) {
        appendLaterFindings(findings, range, keepPerKind);
    }
}

} // namespace dz
