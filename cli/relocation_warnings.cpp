#include "relocation_warnings.hpp"

#include "elf_overview.hpp"
#include "code_addresses.hpp"
#include "hex_text.hpp"

#include <algorithm>
#include <unordered_map>

namespace dz {

namespace {

constexpr std::uint16_t mipsMachine = 8;
constexpr std::uint32_t executableFlag = 0x4; // SHF_EXECINSTR
constexpr std::uint32_t jumpOpcode = 2;
constexpr std::uint32_t callOpcode = 3;
constexpr std::uint32_t loadUpperOpcode = 0x0F;
constexpr std::uint32_t compressedCallOpcode = 0x1D; // jalx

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

bool isCompressed(const FunctionSymbol& function) {
    bool mips16 = (function.other & 0xF0) == 0xF0;
    bool microMips = (function.other & 0xC0) == 0x80;
    return (function.address & 1) != 0 || mips16 || microMips;
}

class Examination {
  public:
    Examination(const ElfOverview& elf, ConversionMode mode, const WarningSink& warn)
        : elf_(elf), mode_(mode), warn_(warn) {
        for (const FunctionSymbol& function : elf.functions) {
            byAddress_.push_back(&function);
        }
        std::stable_sort(byAddress_.begin(), byAddress_.end(),
                         [](auto* a, auto* b) { return (a->address & ~1u) < (b->address & ~1u); });
        findAddressedSections();
    }

    void fileKind() {
        if (elf_.machine != mipsMachine) {
            warn_("e_machine is " + std::to_string(elf_.machine) +
                  ", not 8: the file is not MIPS code");
        }
        if (elf_.textIndex == 0) {
            warn_("no .text section: there is no code to convert");
        }
        if (elf_.symtabIndex == 0) {
            warn_("no .symtab section (a stripped file?): no function is recognised");
        }
        if (elf_.strtabIndex == 0) {
            warn_("no .strtab section (a stripped file?): the function names cannot be read");
        }
    }

    void dataSections() {
        for (const SectionInfo& section : elf_.sections) {
            if (section.size > 0 && isDataSection(section.name)) {
                warn_(hex8(section.address) + ": section " + section.name + " holds " +
                      std::to_string(section.size) +
                      " bytes that are not in the output; avoid global and static variables, "
                      "string literals and constant tables");
            }
        }
    }

    void compressedFunctions() {
        for (const FunctionSymbol& function : elf_.functions) {
            if (function.recognised && isCompressed(function)) {
                std::string odd = (function.address & 1) != 0
                                      ? "; its odd address never matches a word of the code"
                                      : "";
                warn_(hex8(function.address) + " (" + function.name +
                      "): MIPS16 or microMIPS code, which the block cannot run as MIPS32 code" +
                      odd + "; compile without -mips16 and -mmicromips");
            }
        }
    }

    // The conversion opens its first block where the first function begins;
    // code ahead of it lands outside every block.
    void codeAheadOfFirstFunction() {
        auto first = std::find_if(byAddress_.begin(), byAddress_.end(), [&](auto* function) {
            return function->recognised && startsWord(function->address);
        });
        if (first == byAddress_.end() || (*first)->address == elf_.textStart) {
            return;
        }
        std::uint32_t words = ((*first)->address - elf_.textStart) / 4;
        std::string merge = mode_ == ConversionMode::Merge
                                ? ", and the entry offset counts them, so it points past main"
                                : "";
        warn_(hex8(elf_.textStart) + ownerName(elf_.textStart) + ": " + std::to_string(words) +
              " words of code stand before the first function, " + (*first)->name +
              ", outside every block" + merge +
              "; begin the code with a global function (not static or weak, no leading \"_\")");
    }

    void missingMain() {
        if (mode_ != ConversionMode::Merge) {
            return;
        }
        bool hasMain = std::any_of(elf_.functions.begin(), elf_.functions.end(),
                                   [](auto& f) { return f.recognised && f.name == "main"; });
        if (!hasMain) {
            warn_(hex8(elf_.textStart) +
                  ": no function main: the entry offset falls back to the start of the code");
        }
    }

    void instructions(ByteReader& reader) {
        reader.seek(elf_.textOffset);
        std::uint64_t words = (std::uint64_t{elf_.textSize} + 3) / 4;
        std::uint64_t inFile = elf_.textOffset < reader.fileLength()
                                   ? (reader.fileLength() - elf_.textOffset + 3) / 4
                                   : 0;
        // Compressed code has its own encoding; most files have none, and then
        // no word needs the function it lies in.
        bool anyCompressed = std::any_of(byAddress_.begin(), byAddress_.end(),
                                         [](auto* function) { return isCompressed(*function); });
        std::uint32_t address = elf_.textStart;
        for (std::uint64_t index = 0; index < std::min(words, inFile); ++index, address += 4) {
            std::uint32_t word = reader.readU32();
            const FunctionSymbol* function = anyCompressed ? owner(address) : nullptr;
            if (!function || !isCompressed(*function)) {
                instruction(address, word);
            }
        }
    }

  private:
    bool startsWord(std::uint32_t address) const {
        std::uint32_t offset = address - elf_.textStart;
        return offset % 4 == 0 && offset < elf_.textSize;
    }

    // The function the address lies in, if any: the nearest one at or below it.
    const FunctionSymbol* owner(std::uint32_t address) const {
        auto after =
            std::upper_bound(byAddress_.begin(), byAddress_.end(), address,
                             [](std::uint32_t a, auto* f) { return a < (f->address & ~1u); });
        return after == byAddress_.begin() ? nullptr : *std::prev(after);
    }

    std::string ownerName(std::uint32_t address) const {
        const FunctionSymbol* function = owner(address);
        return function ? " (" + function->name + ")" : "";
    }

    // " (name)" of the function that begins at the address, or nothing.
    std::string named(std::uint32_t address) const {
        auto found =
            std::lower_bound(byAddress_.begin(), byAddress_.end(), address,
                             [](auto* f, std::uint32_t a) { return (f->address & ~1u) < a; });
        if (found == byAddress_.end() || ((*found)->address & ~1u) != address) {
            return "";
        }
        return " (" + (*found)->name + ")";
    }

    void instruction(std::uint32_t address, std::uint32_t word) {
        std::uint32_t opcode = word >> 26;
        std::uint32_t target = ((address + 4) & 0xF0000000) | ((word & 0x03FFFFFF) << 2);
        // Built only for a warning: nearly every word draws none.
        auto at = [&] { return hex8(address) + ownerName(address) + ": "; };
        if (opcode == jumpOpcode && (word >> 20) == 0x0B4) {
            warn_(at() + "j " + hex8(target) + named(target) +
                  " is an absolute jump that is not rewritten, typically a tail call; compile "
                  "with -fno-optimize-sibling-calls");
        } else if ((opcode == jumpOpcode || opcode == callOpcode) && !isWindowCall(word)) {
            std::string kind = opcode == callOpcode ? "jal " : "j ";
            warn_(at() + kind + hex8(target) + named(target) + " leaves the block: an absolute " +
                  (opcode == callOpcode ? "call" : "jump") +
                  " outside the code's own window is not rewritten");
        } else if (opcode == compressedCallOpcode) {
            warn_(at() + "jalx " + hex8(target) + named(target) +
                  " is an absolute call into MIPS16 or microMIPS code that is not rewritten");
        } else if (opcode == loadUpperOpcode) {
            const Aim& aim = aimOf(word & 0xFFFF);
            if (!aim.sections.empty()) {
                warn_(at() + "lui " + hex8(word & 0xFFFF).substr(4) +
                      " loads the upper half of an address in " + aim.sections +
                      ": absolute addressing, wrong once the block is moved" +
                      (aim.data ? "; keep data in local variables" : "") +
                      (aim.code ? "; call functions directly, not through their addresses" : ""));
            }
        }
    }

    // The sections a lui with this upper half can aim at.
    struct Aim {
        std::string sections;
        bool code = false;
        bool data = false;
    };

    // A lui immediate has 65,536 values, so each is worked out once however
    // many words carry it.
    const Aim& aimOf(std::uint32_t upper) {
        auto [found, fresh] = aims_.try_emplace(upper);
        if (fresh) {
            found->second = aimAt(upper);
        }
        return found->second;
    }

    // lui with %hi of an address: the low half added later is signed, so the
    // upper half reaches 32 KiB either side.
    Aim aimAt(std::uint32_t upper) const {
        std::int64_t low = (std::int64_t{upper} << 16) - 0x8000;
        std::int64_t high = (std::int64_t{upper} << 16) + 0x8000;
        Aim aim;
        for (const SectionInfo* section : addressed_) {
            if (section->address < high && std::int64_t{section->address} + section->size > low) {
                aim.sections += (aim.sections.empty() ? "" : ", ") + section->name;
                bool executable = (section->flags & executableFlag) != 0;
                aim.code = aim.code || executable;
                aim.data = aim.data || !executable;
            }
        }
        return aim;
    }

    // The code and data sections, the targets of absolute addressing. A
    // linked file has a handful; a damaged one may claim thousands.
    void findAddressedSections() {
        constexpr std::size_t most = 64;
        for (std::size_t k = 0; k < elf_.sections.size() && addressed_.size() < most; ++k) {
            const SectionInfo& section = elf_.sections[k];
            bool relevant = (k == elf_.textIndex && k != 0) || isDataSection(section.name);
            if (relevant && section.size > 0) {
                addressed_.push_back(&section);
            }
        }
    }

    const ElfOverview& elf_;
    ConversionMode mode_;
    const WarningSink& warn_;
    std::vector<const FunctionSymbol*> byAddress_;
    std::vector<const SectionInfo*> addressed_;
    std::unordered_map<std::uint32_t, Aim> aims_;
};

} // namespace

void relocationWarnings(std::span<const std::uint8_t> bytes, ConversionMode mode,
                        const WarningSink& warn) {
    ByteReader reader(bytes);
    ElfOverview elf = readElfOverview(reader);
    Examination examination(elf, mode, warn);
    examination.fileKind();
    examination.dataSections();
    examination.missingMain();
    if (elf.machine != mipsMachine) {
        return; // the words and addresses below mean MIPS code
    }
    examination.compressedFunctions();
    examination.codeAheadOfFirstFunction();
    examination.instructions(reader);
}

} // namespace dz
