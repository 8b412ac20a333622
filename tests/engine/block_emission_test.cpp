#include "engine/block_emission.hpp"

#include "engine/document/document_text.hpp"
#include "tests/support/elf_builder.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace dz {
namespace {

TEST(BlockEmission, CodeWordsAreTheSectionInWholeWordsCutAtTheEndOfTheFile) {
    struct Case {
        const char* what;
        std::uint32_t offset, size;
        std::size_t fileSize, first, count;
    };
    const Case cases[] = {
        {"whole words", 4, 8, 32, 4, 8},
        {"a part word reads on into the file", 0, 6, 16, 0, 8},
        {"cut by the end of the file", 12, 8, 14, 12, 2},
        {"beyond the end of the file", 20, 4, 14, 14, 0},
        {"a size that wraps when rounded", 0, 0xFFFFFFFF, 10, 0, 10},
    };
    std::vector<std::uint8_t> file(32);
    for (const Case& c : cases) {
        std::span<const std::uint8_t> bytes = std::span(file).first(c.fileSize);
        std::span<const std::uint8_t> code =
            elf::wordsOfSection(bytes, {".text", 0, 0x9D000000, c.offset, c.size});
        EXPECT_EQ(code.data(), bytes.data() + c.first) << c.what;
        EXPECT_EQ(code.size(), c.count) << c.what;
    }
    // The words of a file start at its code section's address.
    test::ElfImage image = test::buildElf(0x9D000000, {1, 2, 3}, {{"main", 0x9D000000}});
    elf::ElfFile elf = std::get<elf::ElfFile>(elf::openElfFile(image.bytes));
    CodeWords code = codeWords(elf);
    EXPECT_EQ(code.start, 0x9D000000u);
    EXPECT_EQ(code.bytes.size(), 12u);
}

TEST(BlockEmission, ALastWordCutShortReadsZeros) {
    const std::uint8_t bytes[] = {0x08, 0x00, 0xE0, 0x03, 0xAB, 0xCD};
    test::RecordingLog log;
    DocumentText document(log);
    BlockSettings settings{ConversionMode::Merge, BlockKeyword::Csub, u"t", 0};
    emitBlocks(settings, {{0x9D000000, "f"}}, {0x9D000000, bytes}, document);
    EXPECT_EQ(document.text(),
              u"CSUB t\r\n    00000000\r\n    'f\r\n    03E00008 0000CDAB \r\nEND CSUB\r\n");
}

// The least is what a file takes room for ahead, which it never gives back:
// it must not pass the blocks' size, however short the rows are cut by the
// functions' starts. The estimate a whole document reserves stays above it.
TEST(BlockEmission, TheLeastSizeIsNoMoreThanTheBlocksAndTheEstimateNoLess) {
    struct Case {
        const char* what;
        std::size_t words;
        std::vector<std::size_t> starts; // word indices of the functions
    };
    const Case cases[] = {
        {"one function", 13, {0}},
        {"rows cut short by many starts", 64, {0, 3, 11, 12, 13, 40, 63}},
        {"code ahead of the first function", 100, {5, 50}},
        {"no function", 9, {}},
        {"a last word cut short", 1, {0}},
    };
    for (ConversionMode mode : {ConversionMode::Merge, ConversionMode::Join}) {
        for (const Case& c : cases) {
            std::vector<std::uint8_t> bytes(c.words * 4 - (c.words == 1 ? 2 : 0), 0x11);
            std::vector<std::string> names; // the table's names stand here
            names.reserve(c.starts.size());
            elf::FunctionTable functions;
            for (std::size_t start : c.starts) {
                names.push_back(start == c.starts.back() ? "main" : "f" + std::string(start, 'x'));
                functions.push_back(
                    {static_cast<std::uint32_t>(0x9D000000 + 4 * start), names.back()});
            }
            CodeWords code{0x9D000000, bytes};
            BlockSettings settings{mode, BlockKeyword::Csub, u"t", 0};
            test::RecordingLog log;
            DocumentText document(log);
            emitBlocks(settings, functions, code, document);
            DocumentSize size = documentSize(settings, functions, code);
            EXPECT_LE(size.atLeast, document.text().size()) << c.what;
            EXPECT_GE(size.about, document.text().size()) << c.what;
            EXPECT_EQ(size.atLeast == 0, mode == ConversionMode::Join) << c.what;
        }
    }
}

} // namespace
} // namespace dz
