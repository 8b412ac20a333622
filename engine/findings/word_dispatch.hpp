#pragma once

#include "engine/findings/finding_rules.hpp"
#include "engine/mips/instruction_fields.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace dz {

// The instruction rules by the major opcodes they look at, and the test that
// lets a word pass that no rule may find anything in: nearly every word.
class WordDispatch {
  public:
    explicit WordDispatch(std::span<const FindingRule> rules);

    // A look into a mask alone for the words of opcodes no rule looks at.
    bool mayFind(const ExaminedProgram& program, std::uint32_t word) const {
        std::uint32_t opcode = opcodeOf(word);
        return (everyWord_ >> opcode & 1) != 0 ||
               ((narrowed_ >> opcode & 1) != 0 && narrowedMayFind(program, word));
    }

    // Calls found(rule) for each rule that finds something in the word.
    template <typename Found>
    void dispatch(const ExaminedProgram& program, std::uint32_t address, std::uint32_t word,
                  Found&& found) const {
        for (const FindingRule* rule : byOpcode_[opcodeOf(word)]) {
            if ((!rule->looksAt || rule->looksAt(program, word)) &&
                rule->finds(program, address, word)) {
                found(*rule);
            }
        }
    }

  private:
    bool narrowedMayFind(const ExaminedProgram& program, std::uint32_t word) const;

    std::uint64_t everyWord_ = 0; // opcodes a rule looks at every word of
    std::uint64_t narrowed_ = 0;  // opcodes whose rules all narrow the words they look at
    std::array<std::vector<const FindingRule*>, 64> byOpcode_;
};

} // namespace dz
