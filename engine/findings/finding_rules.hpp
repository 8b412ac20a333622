#pragma once

// The rules the examination applies, one entry for each kind of finding.
// A file rule looks once at the sections and symbols; an instruction rule at
// each word of the code whose major opcode it names. Adding a kind is adding
// its entry to the table: the per-word dispatch and its prefilter are built
// from it.

#include "engine/base/text.hpp"
#include "engine/findings/examined_program.hpp"
#include "engine/findings/finding.hpp"
#include "engine/findings/front_end_wording.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace dz {

// Where a file rule puts what it finds: counted, and kept while its kind
// has room.
class FileFindings {
  public:
    FileFindings(Findings& found, std::size_t keepPerKind, TextView mergeBlockName,
                 const FindingWording& wording)
        : found_(found), keepPerKind_(keepPerKind), mergeBlockName_(mergeBlockName),
          wording_(wording) {}

    void add(FindingKind kind, const std::string& text, std::optional<std::uint32_t> address = {},
             std::string_view function = {});
    // A text of characters beyond the 8-bit set, with no address.
    void add(FindingKind kind, Text text);
    // For a rule that may fire for each of thousands of sections or symbols
    // of a damaged file: the text is made only for a finding that is kept.
    template <typename MakeText>
    void addMade(FindingKind kind, MakeText makeText, std::optional<std::uint32_t> address = {},
                 std::string_view function = {}) {
        if (counted(kind)) {
            keep(kind, makeText(), address, function);
        }
    }

    // The name of the Merge block, which comes from the command, not the file.
    TextView mergeBlockName() const { return mergeBlockName_; }
    const FindingWording& wording() const { return wording_; }

  private:
    // Counts the finding, and says whether its kind has room to keep it.
    bool counted(FindingKind kind);
    void keep(FindingKind kind, const std::string& text, std::optional<std::uint32_t> address,
              std::string_view function);

    Findings& found_;
    std::size_t keepPerKind_;
    TextView mergeBlockName_;
    const FindingWording& wording_;
};

constexpr std::uint64_t opcodeBit(std::uint32_t opcode) {
    return std::uint64_t{1} << opcode;
}

struct FindingRule {
    FindingKind kind;

    // A file rule.
    void (*inFile)(const ExaminedProgram&, FileFindings&) = nullptr;
    bool mipsOnly = false; // its addresses and words mean MIPS code

    // An instruction rule: the major opcodes (bits) of the words it looks at,
    // and for those where it can say cheaply, whether the word is one it may
    // find something in (nothing: every word of the opcodes).
    std::uint64_t opcodes = 0;
    bool (*looksAt)(const ExaminedProgram&, std::uint32_t word) = nullptr;
    bool (*finds)(const ExaminedProgram&, std::uint32_t address, std::uint32_t word) = nullptr;
    // What follows "ADDRESS (function): " on the finding's line; built only
    // for a finding that is kept.
    std::string (*message)(const ExaminedProgram&, std::uint32_t address,
                           std::uint32_t word) = nullptr;
    // The findings in one function's words make one, with their number,
    // unless every finding is asked for: they name one fix.
    bool groupsByFunction = false;
};

// Every rule; file rules run in this order, before the words.
std::span<const FindingRule> findingRules();

// Every kind of finding, in the order of its rule.
std::span<const FindingKind> findingKinds();

} // namespace dz
