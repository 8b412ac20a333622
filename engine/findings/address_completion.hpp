#pragma once

// A lui loads only the upper half of an address; the instruction that
// completes it (addiu, ori, or a load or store on the same register) gives
// the whole address, and so the one section it falls in.

#include "engine/findings/examined_program.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace dz {

struct CompletedAddress {
    std::uint32_t address = 0; // the whole address
    std::uint32_t at = 0;      // where the completing instruction stands
    std::string how;           // its mnemonic
    std::uint32_t holder = 0;  // the register that holds the address, or a value loaded from it
};

// The address that the lui at luiAddress and an instruction among the few
// after it form, if one completes it.
std::optional<CompletedAddress> completedAddress(const ExaminedProgram& program,
                                                 std::uint32_t luiAddress, std::uint32_t luiWord);

// Where a switch's jump through a table at the completed address stands: a
// word loaded from the address (the index added), then a jr through it.
std::optional<std::uint32_t> jumpThroughTable(const ExaminedProgram& program,
                                              const CompletedAddress& table);

} // namespace dz
