#include "engine/findings/word_dispatch.hpp"

namespace dz {

WordDispatch::WordDispatch(std::span<const FindingRule> rules) {
    std::uint64_t any = 0;
    for (const FindingRule& rule : rules) {
        any |= rule.opcodes;
        if (!rule.looksAt) {
            everyWord_ |= rule.opcodes;
        }
        for (std::uint32_t opcode = 0; opcode < 64; ++opcode) {
            if ((rule.opcodes >> opcode & 1) != 0) {
                byOpcode_[opcode].push_back(&rule);
            }
        }
    }
    narrowed_ = any & ~everyWord_;
}

bool WordDispatch::narrowedMayFind(const ExaminedProgram& program, std::uint32_t word) const {
    for (const FindingRule* rule : byOpcode_[opcodeOf(word)]) {
        if (rule->looksAt(program, word)) {
            return true;
        }
    }
    return false;
}

} // namespace dz
