/*
 * Builds the help text for CLI11 and wraps it to the width of a terminal. make_help first joins
 * usage, description, option rows and footer without regard to width, then passes the whole
 * through wrappedHelp. That takes one line at a time, finds from its blanks alone where its
 * continuation should begin, and leaves the breaking to wrapLine. The layout of a row therefore
 * decides how it wraps: two blanks in a row mark a second column.
 */
#include "cli/help_text.hpp"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <vector>

namespace dz {

namespace {

// Where the options' descriptions begin.
constexpr std::size_t descriptionColumn = 30;

// The column a table row's second column begins at, or none.
std::size_t secondColumn(std::string_view line) {
    // 0 can stand for none, since a second column has text and a gap before it. In "  -q  say
    // less" the text begins at 2, the gap at 4 and the second column at 6.
    std::size_t text = line.find_first_not_of(' ');
    if (text == std::string_view::npos) {
        return 0;
    }
    std::size_t gap = line.find("  ", text);
    if (gap == std::string_view::npos) {
        return 0;
    }
    std::size_t next = line.find_first_not_of(' ', gap);
    return next == std::string_view::npos ? 0 : next;
}

// One line of text broken at blanks into lines of at most helpWidth, each
// after the first indented by `indent`; a word longer than a line stands
// alone.
void wrapLine(std::string_view line, std::size_t indent, std::string& out) {
    std::string current;
    std::size_t start = line.find_first_not_of(' ');
    // The line keeps its own leading blanks. One that is empty or all blanks goes whole into
    // current, skips the loop and comes out as an empty line.
    current.assign(line.substr(0, start == std::string_view::npos ? line.size() : start));
    bool bare = true; // nothing but the indent on the current line yet
    for (std::size_t at = current.size(); at < line.size();) {
        std::size_t end = line.find(' ', at);
        std::string_view word = line.substr(at, end == std::string_view::npos ? end : end - at);
        // The whole run of blanks after a word is kept, so that the gap between a table's columns
        // survives.
        std::size_t blanks = 0;
        if (end != std::string_view::npos) {
            std::size_t next = line.find_first_not_of(' ', end);
            blanks = (next == std::string_view::npos ? line.size() : next) - end;
        }
        // With 75 characters on the line a word of 4 still fits, at 79, and one of 5 goes to the
        // next line. While the line is bare no break is made, as it would only leave an empty line
        // before a long word.
        if (!bare && current.size() + word.size() > helpWidth) {
            // Blanks were added before it was known that the next word would not fit; they are
            // dropped so that no line ends in them.
            while (!current.empty() && current.back() == ' ') {
                current.pop_back();
            }
            out += current + "\n";
            current.assign(indent, ' ');
        }
        current += word;
        bare = false;
        if (end == std::string_view::npos) {
            break;
        }
        current.append(blanks, ' ');
        at = end + blanks;
    }
    while (!current.empty() && current.back() == ' ') {
        current.pop_back();
    }
    out += current + "\n";
}

// "  -o, --output=FILE" or "      --into=PROGRAM", a flag without "=".
std::string optionNames(const CLI::Option& option) {
    // Without a short name four blanks stand in for "-o, ", which keeps the long names in one
    // column. An option that comes here must have a long name, as the first is taken unchecked.
    std::string names = "  ";
    const std::vector<std::string>& shortNames = option.get_snames();
    names += shortNames.empty() ? "    " : "-" + shortNames.front() + ", ";
    names += "--" + option.get_lnames().front();
    if (!option.get_option_text().empty()) {
        names += "=" + option.get_option_text();
    }
    return names;
}

std::string optionRow(const CLI::Option& option) {
    std::string row = optionNames(option);
    // Names of up to 28 characters leave the two blanks that secondColumn looks for. Longer ones
    // put the description on a line of its own, indented to the same column, and its continuation
    // then follows that indent.
    if (row.size() + 2 > descriptionColumn) {
        return row + "\n" + std::string(descriptionColumn, ' ') + option.get_description();
    }
    row.resize(descriptionColumn, ' ');
    return row + option.get_description();
}

class GnuHelpFormatter final : public CLI::FormatterBase {
  public:
    explicit GnuHelpFormatter(std::string usage) : usage_(std::move(usage)) {}
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;

  private:
    std::string usage_;
};

} // namespace

std::string wrappedHelp(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        std::size_t column = secondColumn(line);
        std::size_t indent = column != 0 ? column : line.find_first_not_of(' ');
        wrapLine(line, indent == std::string_view::npos ? 0 : indent, out);
        // Without a line break this was the last line. A break at the very end of the text adds no
        // empty line after it.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return out;
}

std::string GnuHelpFormatter::make_help(const CLI::App* app, std::string,
                                        CLI::AppFormatMode) const {
    std::string text = usage_ + "\n" + app->get_description() + "\n";
    // The groups come in the order their first option was added. Positional options and those with
    // an empty group are left out of the help.
    std::vector<std::string> groups;
    for (const CLI::Option* option : app->get_options()) {
        const std::string& group = option->get_group();
        if (option->nonpositional() && !group.empty() &&
            std::find(groups.begin(), groups.end(), group) == groups.end()) {
            groups.push_back(group);
        }
    }
    for (const std::string& group : groups) {
        text += "\n" + group + ":\n";
        for (const CLI::Option* option : app->get_options()) {
            if (option->nonpositional() && option->get_group() == group) {
                text += optionRow(*option) + "\n";
            }
        }
    }
    if (!app->get_footer().empty()) {
        text += "\n" + app->get_footer() + "\n";
    }
    return wrappedHelp(text);
}

std::shared_ptr<CLI::FormatterBase> gnuHelpFormatter(std::string usage) {
    return std::make_shared<GnuHelpFormatter>(std::move(usage));
}

} // namespace dz
