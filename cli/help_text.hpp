#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace CLI {
class FormatterBase;
}

namespace dz {

// The widest line of the help: a terminal of 80 columns shows each whole,
// with the cursor's column to spare.
inline constexpr std::size_t helpWidth = 79;

// Wraps the lines of text at helpWidth. A line of a table ("  -o, --output=FILE
// write ...": text, two or more blanks, text) continues under its second
// column; any other line continues under its own indent.
std::string wrappedHelp(std::string_view text);

// The help in the form of the GNU tools: the usage lines and the app's
// description, then the options group by group ("  -o, --output=FILE"),
// their descriptions in one column, then the footer, wrapped.
std::shared_ptr<CLI::FormatterBase> gnuHelpFormatter(std::string usage);

} // namespace dz
