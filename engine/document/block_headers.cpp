#include "engine/document/block_headers.hpp"

#include "engine/base/block_keyword.hpp"

#include <algorithm>

namespace dz {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// A blank, a control character (a CR the line ending left) or a comment.
bool endsName(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '\'';
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameLetters(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return upper(x) == upper(y); });
}

std::string_view skipBlanks(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) {
        ++start;
    }
    return text.substr(start);
}

// Takes the word at the start of the text when it is the keyword, followed
// by a blank or the end of the text (or, when endsAtQuote, a comment).
bool takeKeyword(std::string_view& text, std::string_view keyword, bool endsAtQuote) {
    if (text.size() < keyword.size() || !sameLetters(text.substr(0, keyword.size()), keyword)) {
        return false;
    }
    std::string_view after = text.substr(keyword.size());
    if (!after.empty() && !isBlank(after[0]) && !(endsAtQuote && after[0] == '\'')) {
        return false;
    }
    text = after;
    return true;
}

} // namespace

std::string_view readBlockName(std::string_view text) {
    std::string_view name = skipBlanks(text);
    std::size_t nameEnd = 0;
    while (nameEnd < name.size() && !endsName(name[nameEnd])) {
        ++nameEnd;
    }
    return name.substr(0, nameEnd);
}

std::optional<BlockHeader> readBlockHeader(std::string_view line) {
    std::string_view text = skipBlanks(line);
    for (BlockKeyword kind : allBlockKeywords) {
        std::string_view keyword = keywordText(kind);
        std::string_view after = text;
        if (!takeKeyword(after, keyword, false)) {
            continue;
        }
        std::string_view name = readBlockName(after);
        if (name.empty()) {
            return std::nullopt;
        }
        std::string_view rest =
            after.substr(static_cast<std::size_t>(name.data() - after.data()) + name.size());
        return BlockHeader{text.substr(0, keyword.size()), name, rest};
    }
    return std::nullopt;
}

bool readsAsEnd(std::string_view line, std::string_view keyword) {
    std::string_view text = skipBlanks(line);
    if (!takeKeyword(text, "END", false)) {
        return false;
    }
    text = skipBlanks(text);
    if (!takeKeyword(text, keyword, true)) {
        return false;
    }
    text = skipBlanks(text);
    return text.empty() || text[0] == '\'';
}

std::string nameKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), upper);
    return key;
}

Text blockTitle(const BlockHeader& header) {
    return widenLatin1(header.keyword) + u" " + widenLatin1(header.name);
}

} // namespace dz
