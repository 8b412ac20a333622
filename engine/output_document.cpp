#include "engine/output_document.hpp"

#include "engine/block_emission.hpp"
#include "engine/document/line_break.hpp"
#include "engine/document/row_text.hpp"

namespace dz {

void DocumentOutput::writeBlocks(const DocumentBlocks& blocks) {
    dz::writeBlocks(blocks, *this);
}

void DocumentText::writeLine(TextView line) {
    log_.appendLine(line);
    text_ += line;
    text_ += documentLineBreakText;
}

void DocumentText::writeRow(std::span<const std::uint32_t> words) {
    writeLine(RowText(words).text());
}

Text notWrittenLine(TextView path, TextView reason) {
    return u"'  The file " + Text(path) + u" was not written: " + Text(reason);
}

} // namespace dz
