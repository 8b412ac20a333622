#pragma once

#include "engine/base/conversion_mode.hpp"
#include "engine/base/text.hpp"
#include "engine/elf/elf_file.hpp"
#include "engine/findings/block_name_rules.hpp"
#include "engine/findings/finding.hpp"
#include "engine/findings/front_end_wording.hpp"
#include "engine/findings/range_examiner.hpp"

#include <cstdint>
#include <span>

namespace dz {

// Looks through an ELF file for absolute jumps, calls and addresses the
// conversion does not rewrite or rewrites wrongly, data that is not converted,
// block names the interpreter rejects and files that are not what the
// conversion expects. mergeBlockName names the Merge block; the wording is
// the front end's, and so is the way the code's ranges are examined.
Findings examine(const elf::ElfFile& file, ConversionMode mode, TextView mergeBlockName,
                 std::size_t keepPerKind = keepAll,
                 const FindingWording& wording = commandLineWording,
                 const RangeExaminer& examiner = RangeExaminer());
// The same of a file not read yet; none of a file that cannot be opened,
// which the conversion refuses.
Findings examine(std::span<const std::uint8_t> bytes, ConversionMode mode, TextView mergeBlockName,
                 std::size_t keepPerKind = keepAll,
                 const FindingWording& wording = commandLineWording);

} // namespace dz
