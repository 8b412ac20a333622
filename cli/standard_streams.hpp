#pragma once

#include "text.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

namespace dz {

// Writes the bytes and flushes the stream: nothing when every byte went out,
// else the system's reason.
std::optional<Text> writeToStream(std::FILE* stream, std::string_view bytes);

// The document as 8-bit text, written and flushed in pieces.
std::optional<Text> writeDocumentToStream(std::FILE* stream, TextView document);

} // namespace dz
