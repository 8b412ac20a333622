#include "engine/document/document_text.hpp"

#include "engine/document/line_break.hpp"
#include "engine/document/row_text.hpp"

namespace dz {

void DocumentText::writeLine(TextView line) {
    log_.appendLine(line);
    text_ += line;
    text_ += documentLineBreakText;
}

void DocumentText::writeRow(std::span<const std::uint32_t> words) {
    writeLine(RowText(words).text());
}

} // namespace dz
