#pragma once

// Addresses and code words as 8-digit uppercase hexadecimal text, and the
// rewriting of absolute calls (JAL) into relative branch-and-link words (BAL).
// The text forms are what the document shows; the numeric forms give the same
// results and are what the code walk uses per word.

#include "text.hpp"

#include <cstdint>

namespace dz {

using AddressText = Text;
using WordText = Text;

std::uint64_t hexValue(TextView text);
Text hexText(std::int64_t value);
Text last(TextView text, std::size_t count);
Text first(TextView text, std::size_t count);
Text byteText(std::uint8_t byte);
WordText wordText(std::uint32_t word);
void appendWordText(Text& out, std::uint32_t word);

AddressText addressPlusFour(TextView address);
std::int64_t wordDistance(TextView a, TextView b);
AddressText jalTarget(TextView word, TextView textStart);
WordText balWord(std::int64_t distance);
// The Merge entry offset: the words from the start of the code to main, as
// eight digits; 00000000 when mainAddress is empty (no main).
Text entryOffsetText(TextView mainAddress, TextView textStart);

// A JAL whose target lies in the code's own window: its text begins "0F4".
constexpr bool isWindowCall(std::uint32_t word) {
    return (word >> 20) == 0x0F4;
}

std::int64_t wordDistance(std::uint32_t a, std::uint32_t b);
std::uint32_t jalTarget(std::uint32_t word, std::uint32_t textStart);
std::uint32_t balWord32(std::int64_t distance);
// The full 32-bit distance in words, negative (two's complement) when main
// lies before the start, truncated toward zero.
std::uint32_t entryOffsetWord(std::uint32_t mainAddress, std::uint32_t textStart);
// The word as emitted: a window call at address current becomes a BAL.
std::uint32_t relocatedWord(std::uint32_t word, std::uint32_t current, std::uint32_t textStart);

} // namespace dz
