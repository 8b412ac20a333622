#include "engine/findings/block_name_rules.hpp"

#include "engine/elf/entry_function.hpp"
#include "engine/findings/address_and_name_text.hpp"

#include <algorithm>

namespace dz {

namespace {

constexpr std::size_t longestBlockName = 32;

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

// The name as the log shows it, every control character as "?", so that a
// line stays a line.
Text printableName(TextView name) {
    Text shown(name);
    std::replace_if(
        shown.begin(), shown.end(), [](char16_t c) { return c < 0x20; }, u'?');
    return shown;
}

void checkBlockName(FileFindings& found, TextView name, TextView fix) {
    if (std::optional<Text> problem = blockNameProblem(name)) {
        found.add(FindingKind::BlockName, u"the interpreter rejects the block name \"" +
                                              printableName(name) + u"\": it " + *problem +
                                              Text(fix));
    }
}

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

void findRejectedBlockNames(const ExaminedProgram& program, FileFindings& found) {
    if (program.mode() == ConversionMode::Merge) {
        checkBlockName(found, found.mergeBlockName(),
                       u"; choose another name " + Text(found.wording().renameMergeBlock));
        return;
    }
    // Most programs have no name the interpreter rejects: a look through the
    // table in its own order, which is kind to the memory, tells whether the
    // blocks must be gone through in address order.
    auto rejected = [&](const elf::ElfFunction& function) {
        return function.recognised && program.startsWord(function.address) &&
               !elf::isEntryFunction(function.name) && !fitsBlockName(function.name);
    };
    const std::vector<elf::ElfFunction>& functions = program.elf().functions();
    if (std::none_of(functions.begin(), functions.end(), rejected)) {
        return;
    }
    for (const elf::FunctionEntry& start : program.blockStarts()) {
        if (!elf::isEntryFunction(start.name)) {
            checkBlockName(found, widenLatin1(shownName(start.name)), u"; rename the function");
        }
    }
}

} // namespace dz
