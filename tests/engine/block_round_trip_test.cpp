// Every kind of block the emission makes, put into a BASIC program and read
// back from it, gives the values it was made from: keyword, name, offset
// word, rows of words and comment rows naming functions.

#include "engine/block_emission.hpp"
#include "engine/document/document_block.hpp"
#include "engine/document/program_blocks.hpp"
#include "engine/document/program_lines.hpp"
#include "engine/document/program_splice.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

namespace dz {
namespace {

// A line of a block after its offset row: a row of words or a comment row
// naming a function.
struct Row {
    std::vector<std::uint32_t> words;
    Text function;
    bool operator==(const Row&) const = default;
};

// A block as its lines show it: runs of words that meet at a full row read
// as one.
struct BlockRows {
    BlockKeyword keyword = BlockKeyword::Csub;
    Text name;
    std::uint32_t offset = 0;
    std::vector<Row> rows;
    bool operator==(const BlockRows&) const = default;
};

BlockRows rowsOf(const DocumentBlock& block) {
    BlockRows rows{block.keyword, block.name, block.offset, {}};
    const std::uint32_t* word = block.words.data();
    for (const BlockBodyPart& part : block.body) {
        if (part.part == BlockPart::Function) {
            rows.rows.push_back({{}, part.function});
            continue;
        }
        for (std::uint32_t left = part.words; left > 0;) {
            std::uint32_t count = std::min<std::uint32_t>(left, 8);
            rows.rows.push_back({{word, word + count}, {}});
            word += count;
            left -= count;
        }
    }
    return rows;
}

std::vector<std::uint32_t> wordsOf(std::string_view text) {
    std::vector<std::uint32_t> words;
    while (!text.empty()) {
        std::size_t blank = std::min(text.find(' '), text.size());
        std::uint32_t word = 0;
        EXPECT_EQ(std::from_chars(text.data(), text.data() + blank, word, 16).ec, std::errc())
            << text;
        words.push_back(word);
        text.remove_prefix(std::min(blank + 1, text.size()));
    }
    return words;
}

// The block's lines read back from the program.
BlockRows readBack(std::string_view program, const ProgramBlock& block) {
    BlockRows rows;
    rows.keyword = block.header.keyword == "CSUB" ? BlockKeyword::Csub : BlockKeyword::Cfunction;
    rows.name = widenLatin1(block.header.name);
    ProgramLines lines(program.substr(0, block.bodyEnd), block.bodyBegin);
    ProgramLine line;
    for (bool first = true; lines.next(line); first = false) {
        EXPECT_TRUE(line.text.starts_with("    ")) << line.text;
        std::string_view text = line.text.substr(std::min<std::size_t>(4, line.text.size()));
        if (first) {
            std::vector<std::uint32_t> offset = wordsOf(text);
            EXPECT_EQ(offset.size(), 1u) << line.text;
            rows.offset = offset.empty() ? 0 : offset[0];
        } else if (text.starts_with('\'')) {
            rows.rows.push_back({{}, widenLatin1(text.substr(1))});
        } else {
            rows.rows.push_back({wordsOf(text), {}});
        }
    }
    return rows;
}

std::vector<DocumentBlock> gathered(const BlockSettings& settings,
                                    const elf::FunctionTable& functions, const CodeWords& code,
                                    std::uint64_t stretchWords) {
    BlockGathering gathering;
    makeBlocks(DocumentBlocks(settings, functions, code, stretchWords),
               [&](const StretchValues& values) { gathering.add(values); });
    return gathering.take();
}

std::string latin1Bytes(TextView line) {
    return narrowLatin1(line);
}

TEST(BlockRoundTrip, EveryBlockReadsBackFromTheProgramAsItWasMade) {
    constexpr std::uint32_t start = 0x9D000000;
    auto at = [](std::uint32_t word) { return start + 4 * word; };
    // Code ahead of the first function, a function without words (another
    // at its address), a row cut short by a function's start, main, odd
    // characters in names.
    const elf::FunctionTable functions = {{at(2), "first"},
                                          {at(13), "empty"},
                                          {at(13), "f\xE9$"},
                                          {at(20), "main"},
                                          {at(24), "last.x_1"}};
    const elf::FunctionTable oneFunction = {{at(0), "only"}};
    struct Case {
        const char* what;
        ConversionMode mode;
        BlockKeyword keyword;
        const elf::FunctionTable* functions;
        std::uint32_t words;
        std::size_t blocks;
    };
    const Case cases[] = {
        {"Join, CSUB", ConversionMode::Join, BlockKeyword::Csub, &functions, 41, 4},
        {"Join, CFUNCTION", ConversionMode::Join, BlockKeyword::Cfunction, &functions, 41, 4},
        {"Merge, CSUB", ConversionMode::Merge, BlockKeyword::Csub, &functions, 41, 1},
        {"Merge, CFUNCTION", ConversionMode::Merge, BlockKeyword::Cfunction, &functions, 41, 1},
        {"one short row", ConversionMode::Join, BlockKeyword::Cfunction, &oneFunction, 1, 1},
        {"one full row", ConversionMode::Merge, BlockKeyword::Csub, &oneFunction, 8, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t word = 0; word < c.words; ++word) {
            std::uint32_t value = 0x24000000 + word * 0x10001;
            for (int shift = 0; shift < 32; shift += 8) {
                bytes.push_back(static_cast<std::uint8_t>(value >> shift));
            }
        }
        BlockSettings settings{c.mode, c.keyword, u"pr\u00F6g", 3};
        CodeWords code{start, bytes};
        std::vector<DocumentBlock> blocks = gathered(settings, *c.functions, code, allWords);
        ASSERT_EQ(blocks.size(), c.blocks) << c.what;
        std::vector<BlockRows> made;
        for (const DocumentBlock& block : blocks) {
            made.push_back(rowsOf(block));
        }
        // Made in stretches of a few words, the blocks are the same.
        std::vector<BlockRows> stretched;
        for (const DocumentBlock& block : gathered(settings, *c.functions, code, 3)) {
            stretched.push_back(rowsOf(block));
        }
        EXPECT_EQ(stretched, made) << c.what;
        // Appended to a program, then put in place of the blocks they became.
        ProgramSplice appended = spliceBlocks("PRINT 1\n", blocks, latin1Bytes);
        ASSERT_FALSE(appended.refusal) << c.what;
        ProgramSplice replaced = spliceBlocks(appended.program, blocks, latin1Bytes);
        ASSERT_FALSE(replaced.refusal) << c.what;
        EXPECT_EQ(replaced.program, appended.program) << c.what;
        ProgramBlocks read = readProgramBlocks(replaced.program);
        ASSERT_FALSE(read.refusal) << c.what;
        std::vector<BlockRows> readRows;
        for (const ProgramBlock& block : read.found) {
            readRows.push_back(readBack(replaced.program, block));
        }
        EXPECT_EQ(readRows, made) << c.what;
        for (const SplicedBlock& block : replaced.blocks) {
            EXPECT_TRUE(block.unchanged) << c.what;
        }
    }
}

} // namespace
} // namespace dz
