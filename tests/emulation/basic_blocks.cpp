#include "tests/emulation/basic_blocks.hpp"

#include <sstream>
#include <stdexcept>

namespace dz::emulation {

namespace {

bool startsWith(const std::string& line, std::string_view prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> documentLines(TextView document) {
    std::vector<std::string> lines;
    std::string text = narrowLatin1(document);
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find("\r\n", begin)) != std::string::npos; begin = end + 2) {
        lines.push_back(text.substr(begin, end - begin));
    }
    lines.push_back(text.substr(begin));
    return lines;
}

// A row of words, or the offset word line, into a block.
void addWords(BasicBlock& block, bool& offsetRead, const std::string& line) {
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        auto value = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
        if (!offsetRead) {
            block.offsetWord = value;
            offsetRead = true;
        } else {
            block.code.push_back(value);
        }
    }
}

} // namespace

std::vector<BasicBlock> readBlocks(TextView document) {
    std::vector<BasicBlock> blocks;
    bool inBlock = false;
    bool offsetRead = false;
    for (const std::string& line : documentLines(document)) {
        if (startsWith(line, "END ")) {
            inBlock = false;
        } else if (startsWith(line, "CSUB ") || startsWith(line, "CFUNCTION ")) {
            blocks.push_back({line.substr(line.find(' ') + 1), 0, {}, {}});
            inBlock = true;
            offsetRead = false;
        } else if (inBlock && startsWith(line, "    '")) {
            blocks.back().functionStarts[line.substr(5)] = blocks.back().code.size();
        } else if (inBlock) {
            addWords(blocks.back(), offsetRead, line);
        } else if (startsWith(line, "    ")) {
            // The interpreter rejects a program with code outside its blocks.
            throw std::runtime_error("a row outside every block: " + line);
        }
    }
    return blocks;
}

} // namespace dz::emulation
