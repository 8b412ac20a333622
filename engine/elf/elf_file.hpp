#pragma once

// The ELF file read once, before anything is made of it: its header, its
// sections, its function symbols, the functions that open blocks and an
// index of the functions by address. The log, the emission and the
// examination take it; names stand in the input, which must outlive it.

#include "engine/base/text.hpp"
#include "engine/elf/elf32.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace dz::elf {

// A function symbol (STT_FUNC) of the symbol table, global or local.
struct ElfFunction {
    // Where it stands in the input: a recognised function's whole, another's
    // cut at nameLimit.
    std::string_view name;
    std::uint32_t address = 0;
    std::uint8_t info = 0;
    std::uint8_t other = 0;
    // A global function whose name does not begin with "_": it gives a block
    // or a comment line. The others only name the code they cover.
    bool recognised = false;
};

// A data symbol (STT_OBJECT): a variable, a table, or one gcc made, such as
// a switch's table of values (CSWTCH).
struct ElfObject {
    std::string_view name; // cut at nameLimit
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

// A recognised function at a word of the code: in Join its block begins
// there, in Merge its comment line.
struct FunctionEntry {
    std::uint32_t address = 0;
    // The name's 8-bit characters where they stand in the input, which the
    // table must not outlive: a hundred thousand names are not copied.
    std::string_view name;
};

// Function entries by address, those at one address in symbol-table order.
using FunctionTable = std::vector<FunctionEntry>;

// The first symbol entry whose name lies beyond the file, where it stands
// in the file, and the global functions from there on, which are left out.
struct DroppedFunctions {
    std::uint32_t fromEntry = 0;
    std::uint64_t entryOffset = 0;
    std::uint32_t count = 0;
};

// A sound file holds every name it lists, so the recognised functions'
// names add up to less than the file; a damaged table can point every entry
// at one long name. Names are read whole until they would pass twice the
// file; from that function on, every name is cut at nameLimit, and the log
// and the document hold none of them.
struct NameBudgetEnd {
    std::size_t function = 0;      // into functions
    std::uint32_t entry = 0;       // in the symbol table
    std::uint64_t entryOffset = 0; // where that entry stands in the file
};

class ElfFile;

// The file, or why it cannot be converted.
using OpenedElfFile = std::variant<ElfFile, ElfFormatError>;

class ElfFile {
  public:
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    const Header& header() const { return header_; }
    const SectionTable& sections() const { return sections_; }

    // In table order, up to the first entry whose name lies beyond the file.
    const std::vector<ElfFunction>& functions() const { return functions_; }
    const DroppedFunctions& dropped() const { return dropped_; }
    const std::optional<NameBudgetEnd>& nameBudgetEnd() const { return nameBudgetEnd_; }
    // Whether the function (an index into functions) is read before the end
    // of the names' budget, and so in the log and the document.
    bool namedWhole(std::size_t function) const {
        return !nameBudgetEnd_ || function < nameBudgetEnd_->function;
    }
    // The data symbols, in address order.
    const std::vector<ElfObject>& objects() const { return objects_; }

    // The recognised functions at a word of .text, in address order; past
    // the end of the names' budget too, which the document leaves out.
    const FunctionTable& blockStarts() const { return blockStarts_; }
    // The block starts the document holds: all of them, unless the names'
    // budget ended.
    const FunctionTable& documentedBlockStarts() const {
        return nameBudgetEnd_ ? documentedBlockStarts_ : blockStarts_;
    }
    // main's address: of the last recognised function of that name before
    // the end of the names' budget.
    std::optional<std::uint32_t> entryAddress() const { return entryAddress_; }
    // The Merge block's offset word: main's distance in words from the start
    // of the code.
    std::uint32_t entryOffset() const;

    const Section& text() const { return sections_.at(sections_.textIndex); }
    bool isMips() const { return isMipsMachine(header_.machine); }
    // Whether the address is that of a word of .text.
    bool startsWord(std::uint32_t address) const {
        std::uint32_t offset = address - text().address;
        return offset % 4 == 0 && offset < text().size;
    }
    // The code section's bytes: its size rounded up to whole words, cut at
    // the end of the file.
    std::span<const std::uint8_t> codeBytes() const { return wordsOfSection(bytes_, text()); }
    // The word of .text at the address, if the file holds it.
    std::optional<std::uint32_t> textWordAt(std::uint32_t address) const;
    // The contents of the first section of that name, or none when the file
    // has none or it does not lie wholly inside the file.
    std::span<const std::uint8_t> wholeSection(std::string_view name) const;

    // The function the address lies in, if any: the nearest one at or below it.
    const ElfFunction* functionCovering(std::uint32_t address) const;
    // The function that begins at the address, if any.
    const ElfFunction* functionAt(std::uint32_t address) const;
    // The data symbol whose bytes hold the address, if any.
    const ElfObject* objectCovering(std::uint32_t address) const;

  private:
    friend OpenedElfFile openElfFile(std::span<const std::uint8_t> bytes);
    friend class FunctionReading;

    ElfFile() = default;

    std::span<const std::uint8_t> bytes_;
    Header header_;
    SectionTable sections_;
    std::vector<ElfFunction> functions_;
    DroppedFunctions dropped_;
    std::optional<NameBudgetEnd> nameBudgetEnd_;
    std::vector<ElfObject> objects_;
    // Indices into functions by address (bit 0 aside), those at one address
    // in table order.
    std::vector<std::uint32_t> byAddress_;
    FunctionTable blockStarts_;
    FunctionTable documentedBlockStarts_; // only where the names' budget ended
    std::optional<std::uint32_t> entryAddress_;
};

// The file, read whole; or the error, when it cannot be converted: not ELF32
// little-endian, not a linked MIPS program, or cut short (the header, the
// section headers or the code section beyond its end). A file refused for
// its header or sections never has its symbols walked.
OpenedElfFile openElfFile(std::span<const std::uint8_t> bytes);

} // namespace dz::elf
