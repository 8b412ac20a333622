#pragma once

// The address operations worked on 8-digit hexadecimal text, digit by digit:
// the oracle the engine's numeric forms must agree with, character for
// character.

#include "engine/base/text.hpp"

#include <cstdint>

namespace dz::oracle {

using AddressText = Text;
using WordText = Text;

std::uint64_t hexValue(TextView text);
Text hexText(std::int64_t value);
Text last(TextView text, std::size_t count);
Text first(TextView text, std::size_t count);
WordText wordText(std::uint32_t word);

AddressText addressPlusFour(TextView address);
std::int64_t wordDistance(TextView a, TextView b);
AddressText jalTarget(TextView word, TextView textStart);
WordText balWord(std::int64_t distance);
// The full distance in words from the start of the code to main, truncated
// toward zero, as eight digits; 00000000 when mainAddress is empty (no main).
Text entryOffsetText(TextView mainAddress, TextView textStart);

} // namespace dz::oracle
