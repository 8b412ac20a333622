#pragma once

// A BASIC program's bytes cut into lines as its editors save them.

#include <cstddef>
#include <string_view>

namespace dz {

// The UTF-8 byte order mark, which stays ahead of a program's first line.
inline constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

struct ProgramLine {
    std::string_view text;   // without its line ending
    std::string_view ending; // "\r\n", "\n", "\r", or nothing on a last line without one
};

// The lines of a program from start, one at a time. A line ends at CR LF,
// LF or CR alone: a program may be saved with CR alone, as old editors do.
class ProgramLines {
  public:
    explicit ProgramLines(std::string_view bytes, std::size_t start = 0)
        : bytes_(bytes), at_(start) {}

    bool next(ProgramLine& line);
    // Where the next line begins.
    std::size_t offset() const { return at_; }

  private:
    std::string_view bytes_;
    std::size_t at_;
};

// The first line ending of the bytes, CR LF when they have none.
std::string_view firstLineEnding(std::string_view bytes);

} // namespace dz
