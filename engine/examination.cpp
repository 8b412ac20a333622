#include "engine/examination.hpp"

#include "engine/code_addresses.hpp"
#include "engine/elf32.hpp"
#include "engine/hex_text.hpp"
#include "engine/key_sort.hpp"
#include "engine/threads.hpp"

#include <algorithm>
#include <string>

namespace dz {

namespace {

constexpr std::uint32_t jumpOpcode = 2;
constexpr std::uint32_t callOpcode = 3;
constexpr std::uint32_t loadUpperOpcode = 0x0F;
constexpr std::uint32_t compressedCallOpcode = 0x1D; // jalx
constexpr std::int64_t balReach = 32767;             // words, either way
constexpr std::size_t longestBlockName = 32;
// A large program's words are looked through in parts of at least this many.
constexpr std::uint64_t wordsPerPart = std::uint64_t{1} << 16;

std::string hex8(std::uint32_t value) {
    return narrowLatin1(wordText(value));
}

bool isDataSection(const std::string& name) {
    for (std::string_view kind : {".data", ".rodata", ".bss", ".sdata", ".sbss"}) {
        if (name.compare(0, kind.size(), kind) == 0) {
            return true;
        }
    }
    return false;
}

// Its name stands in the input, which outlives the examination: a large
// program's table takes no copy of a hundred thousand names.
struct FunctionSymbol {
    std::string_view name; // cut at elf32::nameLimit characters
    std::uint32_t address = 0;
    std::uint8_t other = 0;
    bool recognised = false; // the conversion gives it a block or a comment line
};

bool isCompressed(const FunctionSymbol& function) {
    bool mips16 = (function.other & 0xF0) == 0xF0;
    bool microMips = (function.other & 0xC0) == 0x80;
    return (function.address & 1) != 0 || mips16 || microMips;
}

// What the examination looks at: the sections and the STT_FUNC symbols, read
// as the scan reads them.
struct ElfModel {
    elf32::Header header;
    elf32::SectionTable table;
    std::vector<FunctionSymbol> functions; // in table order
    std::uint32_t droppedFunctions = 0;    // global functions after a name beyond the file
    std::uint32_t droppedFromEntry = 0;
};

// Stops where the scan's symbol loop stops, so that "recognised" means the
// same here as there, and counts the global functions it leaves out.
void readFunctions(ByteReader& reader, ElfModel& model) {
    elf32::SymbolTable symbols = elf32::symbolTable(model.table);
    model.functions.reserve(elf32::mostEntriesRead(symbols, reader));
    for (std::uint32_t b = 0; b < symbols.count && elf32::entryInFile(symbols, b, reader); ++b) {
        elf32::SymbolEntry symbol = elf32::readSymbol(reader, symbols, b);
        if (reader.fileLength() < symbol.nameOffset) {
            model.droppedFromEntry = b;
            for (; b < symbols.count && elf32::entryInFile(symbols, b, reader); ++b) {
                model.droppedFunctions +=
                    elf32::readSymbol(reader, symbols, b).info == elf32::globalFunction;
            }
            return;
        }
        if ((symbol.info & 0x0F) != elf32::functionType) {
            continue;
        }
        FunctionSymbol& function = model.functions.emplace_back();
        function.name = elf32::boundedName(reader, symbol.nameOffset);
        function.address = symbol.value;
        function.other = symbol.other;
        function.recognised = elf32::countsAsFunction(
            symbol.info, function.name.empty() ? 0 : static_cast<std::uint8_t>(function.name[0]));
    }
}

ElfModel readModel(ByteReader& reader) {
    ElfModel model;
    model.header = elf32::readHeader(reader);
    model.table = elf32::readSectionTable(reader, model.header);
    readFunctions(reader, model);
    return model;
}

// The name with every control character shown as "?", so a line stays a line.
std::string printable(std::string_view shown) {
    std::string name(shown);
    std::replace_if(
        name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
    return name;
}

bool isLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNameCharacter(char16_t c) {
    return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'_' || c == u'.';
}

// Whether the interpreter takes the name of 8-bit characters as a block name,
// as blockNameProblem decides for its text: the rules hold only ASCII.
bool fitsBlockName(std::string_view name) {
    auto character = [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); };
    return !name.empty() && name.size() <= longestBlockName &&
           (isLetter(character(name[0])) || name[0] == '_') &&
           std::all_of(name.begin(), name.end(),
                       [&](char c) { return isNameCharacter(character(c)); });
}

class Examination {
  public:
    Examination(const ElfModel& elf, ConversionMode mode, std::size_t keepPerKind)
        : elf_(elf), mode_(mode), keepPerKind_(keepPerKind) {
        const elf32::Section& text = elf.table.at(elf.table.textIndex);
        textStart_ = text.address;
        textSize_ = text.size;
        findFunctionsByAddress();
        findAddressedSections();
        findAims();
    }

    Findings findings() && { return std::move(findings_); }

    void fileKind() {
        if (elf_.header.machine != elf32::mipsMachine) {
            add(FindingKind::FileKind, "e_machine is " + std::to_string(elf_.header.machine) +
                                           ", not 8: the file is not MIPS code");
        }
        if (elf_.table.textIndex == 0) {
            add(FindingKind::FileKind, "no .text section: there is no code to convert");
        }
        if (elf_.table.symtabIndex == 0) {
            add(FindingKind::FileKind,
                "no .symtab section (a stripped file?): no function is recognised");
        }
        if (elf_.table.strtabIndex == 0) {
            add(FindingKind::FileKind,
                "no .strtab section (a stripped file?): the function names cannot be read");
        }
    }

    void dataSections() {
        for (const elf32::Section& section : elf_.table.sections) {
            if (section.size > 0 && isDataSection(section.name)) {
                add(FindingKind::DataSection,
                    hex8(section.address) + ": section " + printable(section.name) + " holds " +
                        std::to_string(section.size) +
                        " bytes that are not in the output; avoid global and static variables, "
                        "string literals and constant tables",
                    section.address);
            }
        }
    }

    void missingMain() {
        if (mode_ != ConversionMode::Merge) {
            return;
        }
        bool hasMain = std::any_of(elf_.functions.begin(), elf_.functions.end(),
                                   [](auto& f) { return f.recognised && f.name == "main"; });
        if (!hasMain) {
            add(FindingKind::MissingMain,
                hex8(textStart_) + ": no function main: the offset word is 00000000, so the "
                                   "block is entered at its first word",
                textStart_);
        }
    }

    void droppedFunctions() {
        if (elf_.droppedFunctions > 0) {
            add(FindingKind::DroppedFunctions,
                "symbol entry " + std::to_string(elf_.droppedFromEntry) +
                    " names a string beyond the end of the file, outside the string table: " +
                    std::to_string(elf_.droppedFunctions) +
                    " functions from there on are left out of the conversion");
        }
    }

    void blockNames(TextView mergeBlockName) {
        if (mode_ == ConversionMode::Merge) {
            blockName(mergeBlockName, "; choose another name (-n, or the destination's file "
                                      "name)");
            return;
        }
        // Most programs have no name the interpreter rejects: a look through
        // the table in its own order, which is kind to the memory, tells
        // whether the blocks must be gone through in address order.
        auto rejected = [this](const FunctionSymbol& function) {
            return function.recognised && startsWord(function.address) && function.name != "main" &&
                   !fitsBlockName(function.name);
        };
        if (std::none_of(elf_.functions.begin(), elf_.functions.end(), rejected)) {
            return;
        }
        for (const FunctionSymbol* function : blockStarts_) {
            if (function->name != "main") {
                blockName(widenLatin1(function->name), "; rename the function");
            }
        }
    }

    // Rows at one address keep table order; in Join the last takes the words.
    void sharedAddresses() {
        if (mode_ != ConversionMode::Join) {
            return;
        }
        for (std::size_t k = 0; k + 1 < blockStarts_.size(); ++k) {
            if (blockStartAddresses_[k] != blockStartAddresses_[k + 1]) {
                continue; // decided without a look into the table
            }
            const FunctionSymbol& first = *blockStarts_[k];
            const FunctionSymbol& next = *blockStarts_[k + 1];
            if (first.address == next.address && first.name != "main") {
                add(FindingKind::SharedAddress,
                    hex8(first.address) + " (" + printable(first.name) +
                        "): " + printable(first.name) + " and " + printable(next.name) +
                        " begin at one address: Join gives " + printable(first.name) +
                        " an empty block and the code to the last of them",
                    first.address, first.name);
            }
        }
    }

    void compressedFunctions() {
        for (const FunctionSymbol& function : elf_.functions) {
            if (function.recognised && isCompressed(function)) {
                std::string odd = (function.address & 1) != 0
                                      ? "; its odd address never matches a word of the code"
                                      : "";
                add(FindingKind::CompressedCode,
                    hex8(function.address) + " (" + printable(function.name) +
                        "): MIPS16 or microMIPS code, which the block cannot run as MIPS32 code" +
                        odd + "; compile without -mips16 and -mmicromips",
                    function.address, function.name);
            }
        }
    }

    // The first block holds the code ahead of the first function, but Join
    // leaves it out when that function is main, whose words it drops, or
    // when no function names a block.
    void codeAheadOfFirstFunction() {
        if (mode_ != ConversionMode::Join || textSize_ == 0) {
            return;
        }
        if (blockStarts_.empty()) {
            add(FindingKind::CodeAhead,
                hex8(textStart_) + ownerName(textStart_) +
                    ": no function names a block, so "
                    "Join leaves out all " +
                    std::to_string((std::uint64_t{textSize_} + 3) / 4) +
                    " words of code; give the code a global function (not static or weak, no "
                    "leading \"_\")",
                textStart_, ownerOf(textStart_));
            return;
        }
        const FunctionSymbol& first = *blockStarts_.front();
        if (first.address == textStart_ || first.name != "main") {
            return;
        }
        add(FindingKind::CodeAhead,
            hex8(textStart_) + ownerName(textStart_) + ": " +
                std::to_string((first.address - textStart_) / 4) +
                " words of code stand before main, the first function, and Join leaves them "
                "out with main's words; Merge keeps them, or define main last and compile with "
                "-fno-toplevel-reorder",
            textStart_, ownerOf(textStart_));
    }

    // The code's words, in stretches looked through at once on several
    // threads for a large program; their findings join in address order.
    void instructions(std::span<const std::uint8_t> bytes) {
        ByteReader reader(bytes);
        reader.seek(elf_.table.at(elf_.table.textIndex).offset);
        std::uint64_t words = (std::uint64_t{textSize_} + 3) / 4;
        std::uint64_t inFile = reader.position() < reader.fileLength()
                                   ? (reader.fileLength() - reader.position() + 3) / 4
                                   : 0;
        words = std::min(words, inFile);
        // Compressed code has its own encoding; most files have none, and then
        // no word needs the function it lies in.
        bool anyCompressed = std::any_of(elf_.functions.begin(), elf_.functions.end(),
                                         [](auto& function) { return isCompressed(function); });
        std::size_t parts = words < 2 * wordsPerPart ? 1 : workThreads();
        std::vector<Findings> found(parts);
        auto look = [&](std::size_t part) {
            std::uint64_t first = words * part / parts;
            std::uint64_t end = words * (part + 1) / parts;
            ByteReader partReader(bytes);
            partReader.seek(reader.position() + first * 4);
            lookThrough(partReader, first, end - first, anyCompressed, found[part]);
        };
        if (!runTogether(parts, look)) {
            for (std::size_t part = 0; part < parts; ++part) {
                look(part);
            }
        }
        for (Findings& part : found) {
            join(part);
        }
    }

  private:
    // The functions by address (bit 0 aside), and those among them that
    // open blocks; those at one address in table order. Sorted as keys of the
    // address above the table index, with no look through a pointer per
    // comparison, and the table read in its own order: a linker leaves it far
    // from address order, and each look into it in address order would wait
    // on the memory.
    void findFunctionsByAddress() {
        const std::vector<FunctionSymbol>& functions = elf_.functions;
        std::vector<std::uint64_t> keys;
        // What the walk in address order needs of each, in table order: small
        // enough to stay in the cache, unlike the table.
        std::vector<bool> opensBlock(functions.size());
        std::vector<std::uint32_t> addresses(functions.size());
        keys.reserve(functions.size());
        for (std::size_t k = 0; k < functions.size(); ++k) {
            keys.push_back(std::uint64_t{functions[k].address & ~1u} << 32 | k);
            opensBlock[k] = functions[k].recognised && startsWord(functions[k].address);
            addresses[k] = functions[k].address;
        }
        sortKeys(keys);
        byAddress_.reserve(keys.size());
        for (std::uint64_t key : keys) {
            std::size_t k = key & 0xFFFFFFFF;
            byAddress_.push_back(&functions[k]);
            if (opensBlock[k]) {
                blockStarts_.push_back(&functions[k]);
                blockStartAddresses_.push_back(addresses[k]);
            }
        }
    }

    // A stretch of count words from the index first, which the reader is at.
    void lookThrough(ByteReader& reader, std::uint64_t first, std::uint64_t count,
                     bool anyCompressed, Findings& found) const {
        auto address = static_cast<std::uint32_t>(textStart_ + first * 4);
        reader.readU32s(count, [&](std::uint32_t word) {
            if (mayDrawFinding(word)) {
                codeWord(found, address, word, anyCompressed);
            }
            address += 4;
        });
    }

    // Adds the findings of a later stretch, as if found here: the first of
    // each kind are kept, every one is counted.
    void join(Findings& part) {
        std::map<FindingKind, std::size_t> kept;
        for (const auto& [kind, count] : findings_.counts) {
            kept[kind] = std::min(count, keepPerKind_);
        }
        for (Finding& finding : part.kept) {
            if (kept[finding.kind]++ < keepPerKind_) {
                findings_.kept.push_back(std::move(finding));
            }
        }
        for (const auto& [kind, count] : part.counts) {
            findings_.counts[kind] += count;
        }
    }

    // Counts every finding; true while its kind has room for one more kept.
    bool keep(FindingKind kind) { return keep(findings_, kind); }
    bool keep(Findings& found, FindingKind kind) const {
        return ++found.counts[kind] <= keepPerKind_;
    }

    void add(FindingKind kind, const std::string& text, std::optional<std::uint32_t> address = {},
             std::string_view function = {}) {
        if (keep(kind)) {
            findings_.kept.push_back({kind, address, widenLatin1(function), widenLatin1(text)});
        }
    }

    bool startsWord(std::uint32_t address) const {
        std::uint32_t offset = address - textStart_;
        return offset % 4 == 0 && offset < textSize_;
    }

    bool inText(std::uint32_t address) const { return address - textStart_ < textSize_; }

    void blockName(TextView name, const char* fix) {
        if (std::optional<Text> problem = blockNameProblem(name)) {
            add(FindingKind::BlockName, "the interpreter rejects the block name \"" +
                                            printable(narrowLatin1(name)) + "\": it " +
                                            narrowLatin1(*problem) + fix);
        }
    }

    // The function the address lies in, if any: the nearest one at or below it.
    const FunctionSymbol* owner(std::uint32_t address) const {
        auto after =
            std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                             [](std::uint32_t a, auto* f) { return a < (f->address & ~1u); });
        return after == byAddress_.begin() ? nullptr : *std::prev(after);
    }

    std::string_view ownerOf(std::uint32_t address) const {
        const FunctionSymbol* function = owner(address);
        return function ? function->name : "";
    }

    std::string ownerName(std::uint32_t address) const {
        const FunctionSymbol* function = owner(address);
        return function ? " (" + printable(function->name) + ")" : "";
    }

    // " (name)" of the function that begins at the address, or nothing.
    std::string named(std::uint32_t address) const {
        auto found =
            std::lower_bound(byAddress_.begin(), byAddress_.end(), address,
                             [](auto* f, std::uint32_t a) { return (f->address & ~1u) < a; });
        if (found == byAddress_.end() || ((*found)->address & ~1u) != address) {
            return "";
        }
        return " (" + printable((*found)->name) + ")";
    }

    // The Join block the address lies in: the last of the recognised functions
    // at or below it, whose block runs to the next one; the first block holds
    // the code ahead of it.
    // Every call in Join asks it twice: the search goes through the addresses
    // alone, not through a pointer into the table at each step.
    const FunctionSymbol* blockOf(std::uint32_t address) const {
        auto after =
            std::upper_bound(blockStartAddresses_.begin(), blockStartAddresses_.end(), address);
        if (blockStarts_.empty()) {
            return nullptr;
        }
        return after == blockStartAddresses_.begin()
                   ? blockStarts_.front()
                   : blockStarts_[static_cast<std::size_t>(after - blockStartAddresses_.begin()) -
                                  1];
    }

    // Whether instruction() may find anything in the word: a jump or call,
    // or a lui whose upper half may aim at a section. Nearly every word is
    // neither; one test without a branch per opcode lets them pass.
    bool mayDrawFinding(std::uint32_t word) const {
        constexpr std::uint64_t jumps = std::uint64_t{1} << jumpOpcode |
                                        std::uint64_t{1} << callOpcode |
                                        std::uint64_t{1} << compressedCallOpcode;
        std::uint32_t opcode = word >> 26;
        std::uint64_t jump = jumps >> opcode & 1;
        std::uint64_t lui = std::uint64_t{opcode == loadUpperOpcode} & mayAim(word & 0xFFFF);
        return (jump | lui) != 0;
    }

    // Out of the loop over the words, which stays small enough to inline
    // (compilers that do not know the attribute ignore it).
    [[gnu::noinline]] void codeWord(Findings& found, std::uint32_t address, std::uint32_t word,
                                    bool anyCompressed) const {
        const FunctionSymbol* function = anyCompressed ? owner(address) : nullptr;
        if (!function || !isCompressed(*function)) {
            instruction(found, address, word);
        }
    }

    void instruction(Findings& found, std::uint32_t address, std::uint32_t word) const {
        std::uint32_t opcode = word >> 26;
        std::uint32_t region = (address + 4) & 0xF0000000;
        std::uint32_t target = region | ((word & 0x03FFFFFF) << 2);
        if (opcode == jumpOpcode && (word >> 20) == 0x0B4) {
            addAt(found, FindingKind::TailJump, address, [&] {
                return "j " + hex8(target) + named(target) +
                       " is an absolute jump that is not rewritten, typically a tail call; "
                       "compile with -fno-optimize-sibling-calls";
            });
        } else if (opcode == callOpcode && isWindowCall(word)) {
            windowCall(found, address, target);
        } else if (opcode == jumpOpcode || opcode == callOpcode) {
            outsideWindow(found, address, opcode, target, region | 0x0D000000);
        } else if (opcode == compressedCallOpcode) {
            addAt(found, FindingKind::CompressedCall, address, [&] {
                return "jalx " + hex8(target) + named(target) +
                       " is an absolute call into MIPS16 or microMIPS code that is not rewritten";
            });
        } else if (opcode == loadUpperOpcode) {
            const Aim* aim = mayAim(word & 0xFFFF) ? &aimOf(word & 0xFFFF) : nullptr;
            if (aim != nullptr && !aim->sections.empty()) {
                addAt(found, FindingKind::AbsoluteAddress, address, [&] {
                    return "lui " + hex8(word & 0xFFFF).substr(4) +
                           " loads the upper half of an address in " + aim->sections +
                           ": absolute addressing, wrong once the block is moved" +
                           (aim->data ? "; keep data in local variables" : "") +
                           (aim->code ? "; call functions directly, not through their addresses"
                                      : "");
                });
            }
        }
    }

    // The text is built only for a finding that is kept: a large program may
    // hold hundreds of thousands of one kind.
    template <typename What>
    void addAt(Findings& found, FindingKind kind, std::uint32_t address, What what) const {
        if (keep(found, kind)) {
            found.kept.push_back({kind, address, widenLatin1(ownerOf(address)),
                                  widenLatin1(hex8(address) + ownerName(address) + ": " + what())});
        }
    }

    void outsideWindow(Findings& found, std::uint32_t address, std::uint32_t opcode,
                       std::uint32_t target, std::uint32_t window) const {
        std::string kind = opcode == callOpcode ? "jal " : "j ";
        std::string what = opcode == callOpcode ? "call" : "jump";
        if (inText(target)) {
            addAt(found, FindingKind::CallOutsideWindow, address, [&] {
                return kind + hex8(target) + named(target) + " is an absolute " + what +
                       " that is not rewritten: its target lies in this code but outside the "
                       "4 MiB window " +
                       hex8(window) + "-" + hex8(window + 0x3FFFFF) +
                       " whose calls become branches; keep the code under 128 KiB";
            });
            return;
        }
        addAt(found, FindingKind::CallOutsideWindow, address, [&] {
            return kind + hex8(target) + named(target) + " leaves the block: an absolute " + what +
                   " outside the code's own window is not rewritten";
        });
    }

    // A jal into the window becomes a BAL: it must land in .text, within a
    // BAL's reach and, in Join, in the caller's own block.
    void windowCall(Findings& found, std::uint32_t address, std::uint32_t target) const {
        auto call = [&] { return "jal " + hex8(target) + named(target); };
        if (!inText(target)) {
            addAt(found, FindingKind::WindowCallOutsideText, address, [&] {
                return call() + " lies outside .text (" + hex8(textStart_) + "-" +
                       hex8(textStart_ + textSize_ - 1) +
                       "), yet is rewritten as a branch, which leaves the block; call only "
                       "functions of this program";
            });
            return;
        }
        // The BAL counts words from the one after its delay slot's address.
        std::int64_t offset = (std::int64_t{target} - std::int64_t{address} - 4) / 4;
        if (offset < -balReach - 1 || offset > balReach) {
            std::int64_t distance = (std::int64_t{target} - std::int64_t{address}) / 4;
            addAt(found, FindingKind::FarCall, address, [&] {
                return call() + " is rewritten as a BAL, but its target is " +
                       std::to_string(distance < 0 ? -distance : distance) +
                       " words away, beyond the 32767 a BAL reaches; keep the code under 128 KiB, "
                       "or place callers near their callees";
            });
            return;
        }
        if (mode_ == ConversionMode::Join) {
            crossBlockCall(found, address, target, call);
        }
    }

    template <typename Call>
    void crossBlockCall(Findings& found, std::uint32_t address, std::uint32_t target,
                        const Call& call) const {
        const FunctionSymbol* caller = blockOf(address);
        if (!caller || caller->name == "main") {
            return; // words Join leaves out
        }
        const FunctionSymbol* callee = blockOf(target);
        if (callee == caller) {
            return;
        }
        auto from = [&] { return " from the block " + printable(caller->name); };
        if (callee->name == "main" && target < callee->address) {
            addAt(found, FindingKind::CrossBlockCall, address, [&] {
                return call() + from() +
                       " calls code before main, which Join leaves out with main's words, so "
                       "the branch goes astray; Merge keeps such calls working";
            });
        } else if (callee->name == "main") {
            addAt(found, FindingKind::CrossBlockCall, address, [&] {
                return call() + from() +
                       " calls main, whose words Join leaves out, so the branch goes "
                       "astray; Merge keeps such calls working";
            });
        } else {
            addAt(found, FindingKind::CrossBlockCall, address, [&] {
                return call() + from() + " calls into the block " + printable(callee->name) +
                       ": Join places each block on its own, so the branch goes astray; Merge "
                       "keeps such calls working";
            });
        }
    }

    // The sections a lui with this upper half can aim at.
    struct Aim {
        std::string sections;
        bool code = false;
        bool data = false;
    };

    // A lui immediate has 65,536 values, so each is worked out once however
    // many words carry it, and found again by a look into a table of them:
    // lui is among the commonest instructions.
    const Aim& aimOf(std::uint32_t upper) const { return aims_[aimIndex_[upper & 0xFFFF]]; }

    // Works out the aim of every upper half that may aim at a section, before
    // the words are looked through on several threads.
    void findAims() {
        aimIndex_.assign(std::size_t{1} << 16, 0);
        aims_.push_back({});
        for (std::uint32_t upper = 0; upper <= 0xFFFF; ++upper) {
            if (mayAim(upper)) {
                aimIndex_[upper] = static_cast<std::uint32_t>(aims_.size());
                aims_.push_back(aimAt(upper));
            }
        }
    }

    // lui with %hi of an address: the low half added later is signed, so the
    // upper half reaches 32 KiB either side.
    Aim aimAt(std::uint32_t upper) const {
        std::int64_t low = (std::int64_t{upper} << 16) - 0x8000;
        std::int64_t high = (std::int64_t{upper} << 16) + 0x8000;
        Aim aim;
        for (const elf32::Section* section : addressed_) {
            if (section->address < high && std::int64_t{section->address} + section->size > low) {
                aim.sections += (aim.sections.empty() ? "" : ", ") + printable(section->name);
                bool executable = (section->flags & elf32::executableFlag) != 0;
                aim.code = aim.code || executable;
                aim.data = aim.data || !executable;
            }
        }
        return aim;
    }

    // The code and data sections, the targets of absolute addressing. A
    // linked file has a handful; a damaged one may claim thousands.
    // Whether a lui with this upper half may aim at one of the sections: a
    // look into a bit table small enough to stay in the cache, as most upper
    // halves aim at none.
    bool mayAim(std::uint32_t upper) const {
        return (mayAim_[upper >> 6] >> (upper & 63) & 1) != 0;
    }

    // Sets the bits of the upper halves whose 64 KiB either side of
    // upper << 16 meets a section, and one more at each end.
    void markAims(const elf32::Section& section) {
        std::int64_t first = (std::int64_t{section.address} - 0x8000) / 0x10000 - 1;
        std::int64_t last = (std::int64_t{section.address} + section.size + 0x8000) / 0x10000 + 1;
        for (std::int64_t upper = std::max<std::int64_t>(first, 0);
             upper <= std::min<std::int64_t>(last, 0xFFFF); ++upper) {
            mayAim_[upper >> 6] |= std::uint64_t{1} << (upper & 63);
        }
    }

    void findAddressedSections() {
        constexpr std::size_t most = 64;
        const std::vector<elf32::Section>& sections = elf_.table.sections;
        mayAim_.assign(0x10000 / 64, 0);
        for (std::size_t k = 0; k < sections.size() && addressed_.size() < most; ++k) {
            const elf32::Section& section = sections[k];
            bool relevant = (k == elf_.table.textIndex && k != 0) || isDataSection(section.name);
            if (relevant && section.size > 0) {
                addressed_.push_back(&section);
                markAims(section);
            }
        }
    }

    const ElfModel& elf_;
    ConversionMode mode_;
    std::size_t keepPerKind_;
    std::uint32_t textStart_ = 0;
    std::uint32_t textSize_ = 0;
    std::vector<const FunctionSymbol*> byAddress_;
    std::vector<const FunctionSymbol*> blockStarts_; // recognised, at a word of .text
    std::vector<std::uint32_t> blockStartAddresses_; // theirs, in the same order
    std::vector<const elf32::Section*> addressed_;
    std::vector<std::uint64_t> mayAim_;   // a bit for each upper half
    std::vector<std::uint32_t> aimIndex_; // into aims_, by upper half; 0: aims at none
    std::vector<Aim> aims_;
    Findings findings_;
};

} // namespace

std::optional<Text> blockNameProblem(TextView name) {
    if (name.empty()) {
        return u"is empty";
    }
    if (!isLetter(name[0]) && name[0] != u'_') {
        return u"does not begin with a letter or \"_\"";
    }
    auto wrong = std::find_if_not(name.begin(), name.end(), isNameCharacter);
    if (wrong != name.end()) {
        Text shown = u"a control character";
        if (*wrong >= 0x20) {
            shown = {u'"', *wrong, u'"'};
        }
        return u"holds " + shown + u", which is not a letter, digit, \"_\" or \".\"";
    }
    if (name.size() > longestBlockName) {
        return u"is longer than 32 characters";
    }
    return std::nullopt;
}

Findings examine(std::span<const std::uint8_t> bytes, ConversionMode mode, TextView mergeBlockName,
                 std::size_t keepPerKind) {
    ByteReader reader(bytes);
    ElfModel elf = readModel(reader);
    Examination examination(elf, mode, keepPerKind);
    examination.fileKind();
    examination.dataSections();
    examination.missingMain();
    examination.droppedFunctions();
    examination.blockNames(mergeBlockName);
    if (elf.header.machine == elf32::mipsMachine) { // the words and addresses below mean MIPS code
        examination.sharedAddresses();
        examination.compressedFunctions();
        examination.codeAheadOfFirstFunction();
        examination.instructions(bytes);
    }
    return std::move(examination).findings();
}

} // namespace dz
