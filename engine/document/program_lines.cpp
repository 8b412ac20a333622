#include "engine/document/program_lines.hpp"

#include "engine/document/line_break.hpp"

namespace dz {

bool ProgramLines::next(ProgramLine& line) {
    if (at_ == bytes_.size()) {
        return false;
    }
    std::size_t found = bytes_.find_first_of("\r\n", at_);
    std::size_t textEnd = found == std::string_view::npos ? bytes_.size() : found;
    std::size_t end = found == std::string_view::npos ? textEnd : found + 1;
    if (found != std::string_view::npos && bytes_[found] == '\r' && end < bytes_.size() &&
        bytes_[end] == '\n') {
        ++end;
    }
    line = {bytes_.substr(at_, textEnd - at_), bytes_.substr(textEnd, end - textEnd)};
    at_ = end;
    return true;
}

std::string_view firstLineEnding(std::string_view bytes) {
    ProgramLine line;
    if (!ProgramLines(bytes).next(line) || line.ending.empty()) {
        return documentLineBreak;
    }
    return line.ending;
}

} // namespace dz
