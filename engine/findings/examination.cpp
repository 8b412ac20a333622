#include "engine/findings/examination.hpp"

#include "engine/byte_reader.hpp"
#include "engine/findings/examined_program.hpp"
#include "engine/findings/finding_rules.hpp"
#include "engine/findings/finding_text.hpp"
#include "engine/findings/findings_merge.hpp"
#include "engine/findings/word_dispatch.hpp"
#include "engine/threads.hpp"

#include <algorithm>

namespace dz {

namespace {

// A large program's words are looked through in parts of at least this many.
constexpr std::uint64_t wordsPerPart = std::uint64_t{1} << 16;

class CodeLook {
  public:
    CodeLook(const ExaminedProgram& program, std::size_t keepPerKind)
        : program_(program), keepPerKind_(keepPerKind), dispatch_(findingRules()) {
        // Compressed code has its own encoding; most files have none, and then
        // no word needs the function it lies in.
        const std::vector<ElfFunction>& functions = program.elf().functions;
        anyCompressed_ = std::any_of(functions.begin(), functions.end(),
                                     [](auto& function) { return isCompressed(function); });
    }

    // A stretch of count words from the index first, which the reader is at.
    void lookThrough(ByteReader& reader, std::uint64_t first, std::uint64_t count,
                     Findings& found) const {
        auto address = static_cast<std::uint32_t>(program_.textStart() + first * 4);
        reader.readU32s(count, [&](std::uint32_t word) {
            if (dispatch_.mayFind(program_, word)) {
                codeWord(found, address, word);
            }
            address += 4;
        });
    }

  private:
    // Out of the loop over the words, which stays small enough to inline
    // (compilers that do not know the attribute ignore it).
    [[gnu::noinline]] void codeWord(Findings& found, std::uint32_t address,
                                    std::uint32_t word) const {
        const ElfFunction* function = anyCompressed_ ? program_.functionCovering(address) : nullptr;
        if (function && isCompressed(*function)) {
            return;
        }
        // The text is built only for a finding that is kept: a large program
        // may hold hundreds of thousands of one kind.
        dispatch_.dispatch(program_, address, word, [&](const FindingRule& rule) {
            if (countFinding(found, rule.kind, keepPerKind_)) {
                found.kept.push_back(
                    {rule.kind, address, widenLatin1(program_.coveringName(address)),
                     widenLatin1(hex8(address) + program_.coveringInParentheses(address) + ": " +
                                 rule.message(program_, address, word))});
            }
        });
    }

    const ExaminedProgram& program_;
    std::size_t keepPerKind_;
    WordDispatch dispatch_;
    bool anyCompressed_ = false;
};

// The code's words, in stretches looked through at once on several threads
// for a large program; their findings join in address order.
void lookThroughCode(const ExaminedProgram& program, std::size_t keepPerKind, Findings& findings) {
    std::span<const std::uint8_t> code = program.elf().codeBytes();
    std::uint64_t words = (code.size() + 3) / 4;
    CodeLook look(program, keepPerKind);
    std::size_t parts = words < 2 * wordsPerPart ? 1 : workThreads();
    std::vector<Findings> found(parts);
    auto lookAtPart = [&](std::size_t part) {
        std::uint64_t first = words * part / parts;
        std::uint64_t end = words * (part + 1) / parts;
        ByteReader reader(code);
        reader.seek(first * 4);
        look.lookThrough(reader, first, end - first, found[part]);
    };
    if (!runTogether(parts, lookAtPart)) {
        for (std::size_t part = 0; part < parts; ++part) {
            lookAtPart(part);
        }
    }
    for (Findings& part : found) {
        appendLaterFindings(findings, part, keepPerKind);
    }
}

} // namespace

Findings examine(const ElfFile& file, ConversionMode mode, TextView mergeBlockName,
                 std::size_t keepPerKind, const FindingWording& wording) {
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
        lookThroughCode(program, keepPerKind, findings);
    }
    return findings;
}

Findings examine(std::span<const std::uint8_t> bytes, ConversionMode mode, TextView mergeBlockName,
                 std::size_t keepPerKind, const FindingWording& wording) {
    return examine(readElfFile(bytes), mode, mergeBlockName, keepPerKind, wording);
}

} // namespace dz
