#include "tests/emulation/mips_machine.hpp"

#include <unicorn/unicorn.h>

#include <stdexcept>

namespace dz::emulation {

namespace {

constexpr std::uint64_t pageSize = 0x1000;
constexpr std::uint32_t stackBottom = 0x00F00000;
constexpr std::uint32_t stackSize = 0x10000;
constexpr std::uint32_t stopAddress = 0x00E00000;
constexpr std::size_t instructionLimit = 1'000'000; // ends a runaway loop

void check(uc_err error, const char* what) {
    if (error != UC_ERR_OK) {
        throw std::runtime_error(std::string(what) + ": " + uc_strerror(error));
    }
}

} // namespace

MipsMachine::MipsMachine() {
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_LITTLE_ENDIAN),
                  &engine_),
          "uc_open");
    map(stackBottom, stackSize);
    map(stopAddress, pageSize);
}

MipsMachine::~MipsMachine() {
    uc_close(engine_);
}

void MipsMachine::map(std::uint32_t address, std::uint64_t size) {
    std::uint64_t start = address / pageSize * pageSize;
    std::uint64_t end = (address + size + pageSize - 1) / pageSize * pageSize;
    check(uc_mem_map(engine_, start, end - start, UC_PROT_ALL), "uc_mem_map");
}

void MipsMachine::load(std::uint32_t address, const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    map(address, bytes.size());
    check(uc_mem_write(engine_, address, bytes.data(), bytes.size()), "uc_mem_write");
}

CallOutcome MipsMachine::call(std::uint32_t address, const std::vector<std::uint32_t>& arguments) {
    int argument = UC_MIPS_REG_A0;
    for (std::uint32_t value : arguments) {
        check(uc_reg_write(engine_, argument++, &value), "uc_reg_write");
    }
    std::uint32_t stackTop = stackBottom + stackSize - 16;
    std::uint32_t returnAddress = stopAddress;
    check(uc_reg_write(engine_, UC_MIPS_REG_SP, &stackTop), "uc_reg_write");
    check(uc_reg_write(engine_, UC_MIPS_REG_RA, &returnAddress), "uc_reg_write");

    CallOutcome outcome;
    uc_err error = uc_emu_start(engine_, address, stopAddress, 0, instructionLimit);
    std::uint32_t pc = 0;
    check(uc_reg_read(engine_, UC_MIPS_REG_PC, &pc), "uc_reg_read");
    check(uc_reg_read(engine_, UC_MIPS_REG_V0, &outcome.v0), "uc_reg_read");
    if (error != UC_ERR_OK) {
        outcome.fault = uc_strerror(error);
    } else if (pc != stopAddress) {
        outcome.fault = "did not return within the instruction limit";
    } else {
        outcome.returned = true;
    }
    return outcome;
}

} // namespace dz::emulation
