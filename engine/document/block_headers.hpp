#pragma once

// A block's header and END lines as the interpreter reads them: keywords
// and names without regard to case, blanks around them, a comment after.

#include "engine/base/text.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace dz {

// A "CSUB name" or "CFUNCTION name" line, its parts as the line spells them.
struct BlockHeader {
    std::string_view keyword;
    std::string_view name;
    std::string_view rest; // what follows the name: the parameter types, a comment
};

std::optional<BlockHeader> readBlockHeader(std::string_view line);

// Whether the line is "END CSUB" or "END CFUNCTION" for the keyword, maybe
// with a comment.
bool readsAsEnd(std::string_view line, std::string_view keyword);

// The name at the start of the text as the interpreter reads it: after
// blanks, up to a blank, a control character or a comment. Empty where the
// interpreter reads no name.
std::string_view readBlockName(std::string_view text);

// The upper case form of a name, as the interpreter compares names.
std::string nameKey(std::string_view name);

// "CSUB name", as the header spells them, for messages.
Text blockTitle(const BlockHeader& header);

} // namespace dz
