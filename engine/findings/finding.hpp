#pragma once

#include "engine/base/text.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace dz {

enum class FindingKind {
    FileKind,              // no .text, .symtab or .strtab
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
    JumpTable,             // a switch's jump through a table of code addresses
    FloatInstruction,      // an instruction of the floating-point unit
    PositionIndependent,   // $gp set from $t9 and used: compiled as PIC
    CodeAddressWord,       // a word of .text that is an address of the code
    StartupCode,           // the C library's start-up code linked in
    UnnamedBlock,          // Join: a global function named "_..." gets no block
    CrossBlockBranch,      // Join: a relative branch out of its block
    // Not a kind: how many there are. Each kind has its one rule in the
    // table of rules, which is checked against this when it is compiled.
    Count,
};

inline constexpr std::size_t findingKindCount = static_cast<std::size_t>(FindingKind::Count);

// One thing that keeps the converted code from running wherever the block is
// placed. text is the whole line the front ends show.
struct Finding {
    FindingKind kind = FindingKind::FileKind;
    std::optional<std::uint32_t> address;
    Text function; // the function the address lies in, if any
    Text text;
    // The C file and line of the address, where the ELF file has line tables
    // (-g); sourceLine 0 when unknown.
    Text sourceFile{};
    std::uint32_t sourceLine = 0;
    // The words of one function whose findings of a kind with one fix this
    // finding stands for, itself the first of them.
    std::size_t repeats = 1;
};

// The function whose words the last finding of a kind with one fix was
// found in, while later words of it join that finding.
struct FunctionRun {
    std::optional<std::uint32_t> function; // its address
    std::optional<std::size_t> kept;       // the finding, if it was kept
};

// The findings of one examination: every kind counted, at most keepPerKind of
// each kept, in the order found.
struct Findings {
    std::vector<Finding> kept;
    std::map<FindingKind, std::size_t> counts;
    std::map<FindingKind, FunctionRun> runs;

    bool empty() const { return kept.empty(); }
};

inline constexpr std::size_t keepAll = static_cast<std::size_t>(-1);

} // namespace dz
