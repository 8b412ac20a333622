#include "engine/findings/instruction_rules.hpp"

#include "engine/base/byte_reader.hpp"
#include "engine/elf/entry_function.hpp"
#include "engine/findings/address_and_name_text.hpp"
#include "engine/findings/address_completion.hpp"
#include "engine/findings/linker_stubs.hpp"
#include "engine/mips/call_rewrite.hpp"
#include "engine/mips/instruction_fields.hpp"

namespace dz {

namespace {

constexpr std::int64_t balReach = 32767; // words, either way

// The address a j, jal or jalx at the address goes to: its 256 MiB region is
// that of the delay slot.
std::uint32_t jumpTarget(std::uint32_t address, std::uint32_t word) {
    return ((address + 4) & 0xF0000000) | targetOf(word) << 2;
}

std::string callText(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    std::uint32_t target = jumpTarget(address, word);
    return "jal " + hex8(target) + program.startingInParentheses(target);
}

// A jal into the window becomes a BAL: it must land in .text, within a BAL's
// reach and, in Join, in the caller's own block.
bool isWindowCallInText(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    return isWindowCall(word) && program.inText(jumpTarget(address, word));
}

// Whether the address lies in the 4 MiB window of its 256 MiB region whose
// calls are rewritten.
bool inWindow(std::uint32_t address) {
    return (address & 0x0FC00000) == windowInRegion;
}

// The BAL counts words from the one after its delay slot's address.
bool withinBalReach(std::uint32_t address, std::uint32_t target) {
    std::int64_t offset = (std::int64_t{target} - std::int64_t{address} - 4) / 4;
    return offset >= -balReach - 1 && offset <= balReach;
}

} // namespace

bool isTailJump(const ExaminedProgram&, std::uint32_t, std::uint32_t word) {
    return isWindowJump(word);
}

std::string tailJumpMessage(const ExaminedProgram& program, std::uint32_t address,
                            std::uint32_t word) {
    std::uint32_t target = jumpTarget(address, word);
    return "j " + hex8(target) + program.startingInParentheses(target) +
           " is an absolute jump that is not rewritten, typically a tail call; compile with "
           "-fno-optimize-sibling-calls";
}

bool isCallOutsideWindow(const ExaminedProgram& program, std::uint32_t address,
                         std::uint32_t word) {
    if (opcodeOf(word) == jumpOpcode) {
        return !isTailJump(program, address, word);
    }
    return !isWindowCall(word);
}

std::string callOutsideWindowMessage(const ExaminedProgram& program, std::uint32_t address,
                                     std::uint32_t word) {
    bool call = opcodeOf(word) == callOpcode;
    std::string kind = call ? "jal " : "j ";
    std::string what = call ? "call" : "jump";
    std::uint32_t target = jumpTarget(address, word);
    std::string start = kind + hex8(target) + program.startingInParentheses(target);
    if (program.inText(target) && !inWindow(program.textStart())) {
        return start + " is an absolute " + what +
               " that is not rewritten: the code is linked at " + hex8(program.textStart()) +
               ", outside the window 9D000000-9D3FFFFF whose calls become branches; link it with "
               "-Wl,-Ttext=0x9D000000";
    }
    if (program.inText(target)) {
        std::uint32_t window = ((address + 4) & 0xF0000000) | windowInRegion;
        return start + " is an absolute " + what +
               " that is not rewritten: its target lies in this code but outside the 4 MiB "
               "window " +
               hex8(window) + "-" + hex8(window + 0x3FFFFF) +
               " whose calls become branches; keep the code under 128 KiB";
    }
    return start + " leaves the block: an absolute " + what +
           " outside the code's own window is not rewritten";
}

bool isWindowCallOutsideText(const ExaminedProgram& program, std::uint32_t address,
                             std::uint32_t word) {
    return isWindowCall(word) && !program.inText(jumpTarget(address, word));
}

std::string windowCallOutsideTextMessage(const ExaminedProgram& program, std::uint32_t address,
                                         std::uint32_t word) {
    return callText(program, address, word) + " lies outside .text (" + hex8(program.textStart()) +
           "-" + hex8(program.textStart() + program.textSize() - 1) +
           "), yet is rewritten as a branch, which leaves the block; call only functions of this "
           "program";
}

bool isFarCall(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    return isWindowCallInText(program, address, word) &&
           !withinBalReach(address, jumpTarget(address, word));
}

std::string farCallMessage(const ExaminedProgram& program, std::uint32_t address,
                           std::uint32_t word) {
    std::int64_t distance = (std::int64_t{jumpTarget(address, word)} - std::int64_t{address}) / 4;
    return callText(program, address, word) + " is rewritten as a BAL, but its target is " +
           std::to_string(distance < 0 ? -distance : distance) +
           " words away, beyond the 32767 a BAL reaches; keep the code under 128 KiB, or place "
           "callers near their callees";
}

// The words Join leaves out, main's and those before it, call from no block.
bool isCrossBlockCall(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    if (program.mode() != ConversionMode::Join || !isWindowCallInText(program, address, word) ||
        !withinBalReach(address, jumpTarget(address, word))) {
        return false;
    }
    const elf::FunctionEntry* caller = program.blockOf(address);
    return caller && !elf::isEntryFunction(caller->name) &&
           program.blockOf(jumpTarget(address, word)) != caller;
}

// The code a call goes to, by the symbol that covers it, when that is not
// the block's own function: a local function, or libgcc's code.
std::string calleeText(const ExaminedProgram& program, std::uint32_t target,
                       const elf::FunctionEntry& block) {
    const elf::ElfFunction* covering = program.functionCovering(target);
    if (!covering || covering->name == block.name) {
        return "";
    }
    return (isLibgcc(*covering) ? "libgcc's " : "") + printable(covering->name);
}

std::string crossBlockCallMessage(const ExaminedProgram& program, std::uint32_t address,
                                  std::uint32_t word) {
    std::uint32_t target = jumpTarget(address, word);
    std::string from = callText(program, address, word) + " from the block " +
                       printable(program.blockOf(address)->name);
    const elf::FunctionEntry* callee = program.blockOf(target);
    if (elf::isEntryFunction(callee->name) && target < callee->address) {
        return from + " calls code before main, which Join leaves out with main's words, so the "
                      "branch goes astray; Merge keeps such calls working";
    }
    std::string covering = calleeText(program, target, *callee);
    if (elf::isEntryFunction(callee->name)) {
        return from + " calls " + (covering.empty() ? "main" : covering + ", in main's block") +
               ", whose words Join leaves out, so the branch goes astray; Merge keeps such calls "
               "working";
    }
    return from + " calls " + (covering.empty() ? "into" : covering + ", in") + " the block " +
           printable(callee->name) +
           ": Join places each block on its own, so the branch goes astray; Merge keeps such "
           "calls working";
}

bool isCompressedCall(const ExaminedProgram&, std::uint32_t, std::uint32_t) {
    return true;
}

std::string compressedCallMessage(const ExaminedProgram& program, std::uint32_t address,
                                  std::uint32_t word) {
    std::uint32_t target = jumpTarget(address, word);
    return "jalx " + hex8(target) + program.startingInParentheses(target) +
           " is an absolute call into MIPS16 or microMIPS code that is not rewritten";
}

// An address inside the code that no function starts at: a label's, which
// moves with the block, or a fixed address outside the program (the
// interpreter's, say) that the code's link range happens to cover.
constexpr const char* insideCodeMessage =
    ", inside a function: the address of a label, wrong once the block is moved (branch to it, "
    "or use a switch in place of a jump through its address), or a fixed address outside the "
    "program that its link range covers, right wherever the block is (link the code clear of "
    "it, such as with -Wl,-Ttext=0x9D200000, and this finding goes)";

bool mayLoadSectionAddress(const ExaminedProgram& program, std::uint32_t word) {
    return program.upperHalves().mayReachSection(immediateOf(word));
}

// The lui with what completes its address, in the section it falls in; the
// upper half alone says only which sections it may point into.
struct LoadedAddress {
    std::optional<CompletedAddress> completed;
    const elf::Section* section = nullptr;
    std::optional<std::uint32_t> jump; // a switch's jr through the table
};

LoadedAddress loadedAddress(const ExaminedProgram& program, std::uint32_t address,
                            std::uint32_t word) {
    LoadedAddress loaded;
    loaded.completed = completedAddress(program, address, word);
    if (loaded.completed) {
        loaded.section = program.upperHalves().sectionAt(loaded.completed->address);
        if (loaded.section && (loaded.section->flags & elf::executableFlag) == 0) {
            loaded.jump = jumpThroughTable(program, *loaded.completed);
        }
    }
    return loaded;
}

std::string completedText(const ExaminedProgram& program, std::uint32_t word,
                          const LoadedAddress& loaded) {
    const CompletedAddress& completed = *loaded.completed;
    std::string named = program.startingInParentheses(completed.address);
    if (const elf::ElfObject* object = program.elf().objectCovering(completed.address);
        named.empty() && object && !object->name.empty()) {
        named = " (" + printable(object->name) + ")";
    }
    return "lui " + hex8(immediateOf(word)).substr(4) + " and the " + completed.how + " at " +
           hex8(completed.at) + " load the address " + hex8(completed.address) + named;
}

// The word of the section at the address, if the file holds it.
std::optional<std::uint32_t> sectionWordAt(const ExaminedProgram& program,
                                           const elf::Section& section, std::uint32_t address) {
    std::span<const std::uint8_t> bytes = program.elf().wholeSection(section.name);
    std::uint32_t offset = address - section.address;
    if (offset % 4 != 0 || std::uint64_t{offset} + 4 > bytes.size()) {
        return std::nullopt;
    }
    ByteReader reader(bytes);
    reader.seek(offset);
    return reader.readU32();
}

// What to do instead of the constants gcc keeps in .rodata: a switch's
// table of values (CSWTCH), a table of function addresses, a float
// constant, or an initialised array.
std::string constantsFix(const ExaminedProgram& program, const LoadedAddress& loaded) {
    const CompletedAddress& completed = *loaded.completed;
    const elf::ElfObject* object = program.elf().objectCovering(completed.address);
    if (object && object->name.starts_with("CSWTCH")) {
        return "; gcc made a table of a switch's values (CSWTCH): compile with "
               "-fno-tree-switch-conversion -fno-jump-tables";
    }
    std::optional<std::uint32_t> value = sectionWordAt(program, *loaded.section, completed.address);
    if (value && program.elf().functionAt(*value)) {
        return "; a table of function addresses, wrong once the block is moved however it is "
               "filled: call the functions directly, from a switch or an if chain on the index";
    }
    if (completed.how == "lwc1" || completed.how == "ldc1") {
        return "; gcc keeps a float constant in .rodata however it is written: build it from its "
               "bits at run time (an integer copied into a float, past an empty asm), use fixed "
               "point, or pass it in from BASIC";
    }
    // gcc keeps the initial values of an array in .rodata, a local array's too.
    return "; set the values in code, as assignments or a loop (an initialised array, even a "
           "local one, is copied from .rodata), or pass them in from BASIC";
}

bool loadsSectionAddress(const ExaminedProgram& program, std::uint32_t address,
                         std::uint32_t word) {
    LoadedAddress loaded = loadedAddress(program, address, word);
    if (loaded.completed) {
        // Outside the program: a fixed address.
        return loaded.section && !loaded.jump &&
               !isHarmlessLinkerStub(program, address, word, *loaded.completed);
    }
    return !program.upperHalves().sectionsReached(immediateOf(word)).names.empty();
}

std::string sectionAddressMessage(const ExaminedProgram& program, std::uint32_t address,
                                  std::uint32_t word) {
    const std::string moved = ": absolute addressing, wrong once the block is moved";
    const std::string keepData = "; keep data in local variables";
    const std::string callDirectly = "; call functions directly, not through their addresses";
    LoadedAddress loaded = loadedAddress(program, address, word);
    if (loaded.completed) {
        bool code = (loaded.section->flags & elf::executableFlag) != 0;
        std::string in =
            completedText(program, word, loaded) + " in " + printable(loaded.section->name);
        // An address inside a function, not at its start, is no function's.
        if (code && !program.elf().functionAt(loaded.completed->address)) {
            return in + insideCodeMessage;
        }
        return in + moved +
               (code                                          ? callDirectly
                : loaded.section->name.starts_with(".rodata") ? constantsFix(program, loaded)
                                                              : keepData);
    }
    const SectionsReached& reached = program.upperHalves().sectionsReached(immediateOf(word));
    return "lui " + hex8(immediateOf(word)).substr(4) + " loads the upper half of an address in " +
           reached.names + moved + (reached.data ? keepData : "") +
           (reached.code ? callDirectly : "");
}

bool loadsJumpTable(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word) {
    return loadedAddress(program, address, word).jump.has_value();
}

std::string jumpTableMessage(const ExaminedProgram& program, std::uint32_t address,
                             std::uint32_t word) {
    LoadedAddress loaded = loadedAddress(program, address, word);
    // gcc gives a switch's jump table no symbol; a table of the program's
    // own is one of label addresses, for a computed goto.
    if (const elf::ElfObject* table = program.elf().objectCovering(loaded.completed->address);
        table && !table->name.empty()) {
        return completedText(program, word, loaded) + " of a table of label addresses in " +
               printable(loaded.section->name) + ", and the jr at " + hex8(*loaded.jump) +
               " jumps through it (a computed goto): the table holds absolute addresses of the "
               "code, wrong once the block is moved; use a switch in place of the goto, and "
               "compile with -fno-jump-tables";
    }
    return completedText(program, word, loaded) + " of a switch's jump table in " +
           printable(loaded.section->name) + ", and the jr at " + hex8(*loaded.jump) +
           " jumps through it: the table holds absolute addresses of the code, wrong once the "
           "block is moved; compile with -fno-jump-tables";
}

} // namespace dz
