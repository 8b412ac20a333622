#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct uc_struct;

namespace dz::emulation {

struct CallOutcome {
    bool returned = false; // came back to the return address
    std::uint32_t v0 = 0;
    std::string fault; // why it did not return
};

// A MIPS32 little-endian processor with a stack and a stop address that
// calls return to; code is loaded wherever a test likes.
class MipsMachine {
  public:
    MipsMachine();
    ~MipsMachine();
    MipsMachine(const MipsMachine&) = delete;
    MipsMachine& operator=(const MipsMachine&) = delete;

    void load(std::uint32_t address, const std::vector<std::uint32_t>& words);
    // Runs the function at address with up to four arguments in $a0-$a3.
    CallOutcome call(std::uint32_t address, const std::vector<std::uint32_t>& arguments);

  private:
    void map(std::uint32_t address, std::uint64_t size);

    uc_struct* engine_ = nullptr;
};

} // namespace dz::emulation
