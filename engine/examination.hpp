#pragma once

#include "engine/block_emission.hpp"
#include "engine/text.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

namespace dz {

enum class FindingKind {
    FileKind,              // not MIPS, no .text, .symtab or .strtab
    DataSection,           // a data section whose contents are not in the output
    MissingMain,           // Merge without main
    CompressedCode,        // a MIPS16 or microMIPS function
    CodeAhead,             // Join: code left out before main or without functions
    DroppedFunctions,      // functions whose names lie outside the string table
    SharedAddress,         // Join: two names at one address
    BlockName,             // a block name the interpreter rejects
    TailJump,              // j into the window: not rewritten
    CallOutsideWindow,     // jal or j beyond the window: not rewritten
    WindowCallOutsideText, // jal into the window but outside .text
    FarCall,               // a rewritten call beyond a BAL's reach
    CrossBlockCall,        // Join: a call out of the caller's own block
    CompressedCall,        // jalx
    AbsoluteAddress,       // lui of an address in the code or data
};

// One thing that keeps the converted code from running wherever the block is
// placed. text is the whole line the front ends show.
struct Finding {
    FindingKind kind = FindingKind::FileKind;
    std::optional<std::uint32_t> address;
    Text function; // the function the address lies in, if any
    Text text;
};

// The findings of one examination: every kind counted, at most keepPerKind of
// each kept, in the order found.
struct Findings {
    std::vector<Finding> kept;
    std::map<FindingKind, std::size_t> counts;

    bool empty() const { return kept.empty(); }
};

inline constexpr std::size_t keepAll = static_cast<std::size_t>(-1);

// Looks through an ELF file for absolute jumps, calls and addresses the
// conversion does not rewrite or rewrites wrongly, data that is not converted,
// block names the interpreter rejects and files that are not what the
// conversion expects. mergeBlockName names the Merge block.
Findings examine(std::span<const std::uint8_t> bytes, ConversionMode mode, TextView mergeBlockName,
                 std::size_t keepPerKind = keepAll);

// Why the interpreter would reject the block name, or nothing.
std::optional<Text> blockNameProblem(TextView name);

} // namespace dz
