#include "cli/encoded_document.hpp"

#include "engine/block_emission.hpp"
#include "engine/document/document_text.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace dz {
namespace {

constexpr std::uint32_t textStart = 0x9D000000;

// Words with window calls among them, so that a stretch made apart from the
// others must still know the address of each of its words.
std::vector<std::uint8_t> codeOf(std::size_t words) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint32_t word = random();
        if (i % 5 == 0) {
            word = 0x0F400000 | (word & 0x000FFFFF);
        }
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<std::uint8_t>(word >> shift));
        }
    }
    return bytes;
}

// The blocks written as one walk, line by line.
test::RecordingLog wholeLines(const BlockSettings& settings, const elf::FunctionTable& functions,
                              const CodeWords& code) {
    test::RecordingLog log;
    DocumentText document(log);
    writeBlocks(DocumentBlocks(settings, functions, code, allWords), document);
    return log;
}

std::string bytesOf(const test::RecordingLog& log) {
    std::string bytes;
    for (const Text& line : log.lines) {
        bytes += narrowLatin1(line) + "\r\n";
    }
    return bytes;
}

// The command line's document, its stretches made on threads or, with the
// echo log, one after the other.
std::string encodedBlocks(const DocumentBlocks& blocks, LogView* echo) {
    std::string bytes;
    EncodedDocument encoded([&bytes](std::string_view piece) { bytes += piece; },
                            [] { return Outcome::success(); }, {}, {}, u"out.bas", echo);
    encoded.writeBlocks(blocks);
    EXPECT_TRUE(encoded.deliver().ok());
    return bytes;
}

TEST(BlockThreads, StretchesOfAnySizeMakeTheSameDocumentInBothModes) {
    struct Case {
        const char* what;
        elf::FunctionTable functions;
        std::size_t words;
    };
    auto at = [](std::uint32_t word) { return textStart + 4 * word; };
    const Case cases[] = {
        {"functions of many lengths, main among them",
         {{at(0), "a"}, {at(3), "b"}, {at(40), "main"}, {at(41), "c"}, {at(97), "d"}},
         130},
        {"code before the first function, main first in the table",
         {{at(20), "main"}, {at(9), "late"}, {at(60), "end"}},
         75},
        {"code before the first function beyond a stretch, the next one near it",
         {{at(40), "first"}, {at(44), "second"}, {at(47), "main"}},
         60},
        {"two names at one address, one not at a word, one past the code",
         {{at(16), "x"}, {at(16), "y"}, {at(30) + 2, "odd"}, {at(500), "far"}, {at(2), "z"}},
         64},
        {"one long function", {{at(0), "only"}}, 203},
        {"no functions", {}, 50},
        {"main alone, dropped in Join", {{at(0), "main"}}, 33},
        {"no code", {{at(0), "f"}}, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = codeOf(c.words);
        CodeWords code{textStart, bytes};
        for (ConversionMode mode : {ConversionMode::Join, ConversionMode::Merge}) {
            BlockSettings settings{mode, BlockKeyword::Csub, u"prog", 0x12};
            test::RecordingLog whole = wholeLines(settings, c.functions, code);
            for (std::uint64_t stretch : {1, 3, 8, 9, 17, 64, 1000}) {
                DocumentBlocks blocks(settings, c.functions, code, stretch);
                test::RecordingLog echo;
                std::string what = std::string(c.what) + ", " +
                                   (mode == ConversionMode::Join ? "Join" : "Merge") +
                                   ", stretches of " + std::to_string(stretch) + " words";
                EXPECT_EQ(encodedBlocks(blocks, nullptr), bytesOf(whole)) << what;
                EXPECT_EQ(encodedBlocks(blocks, &echo), bytesOf(whole)) << what;
                EXPECT_EQ(echo.lines, whole.lines) << what;
            }
        }
    }
}

TEST(BlockThreads, AFailedPieceStopsTheRunAndReachesTheCaller) {
    std::vector<std::uint8_t> bytes = codeOf(4000);
    std::vector<std::string> names; // the table's names stand here
    names.reserve(400);
    elf::FunctionTable functions;
    for (std::uint32_t word = 0; word < 4000; word += 10) {
        names.push_back("f" + std::to_string(word));
        functions.push_back({textStart + 4 * word, names.back()});
    }
    BlockSettings settings{ConversionMode::Merge, BlockKeyword::Csub, u"prog", 0};
    DocumentBlocks blocks(settings, functions, {textStart, bytes}, 16);
    std::size_t written = 0;
    EncodedDocument encoded(
        [&written](std::string_view) {
            if (++written == 5) {
                throw std::runtime_error("the destination broke");
            }
        },
        [] { return Outcome::success(); }, {}, {}, u"out.bas", nullptr);
    EXPECT_THROW(encoded.writeBlocks(blocks), std::runtime_error);
    EXPECT_LT(written, blocks.stretchCount() / 2);
}

} // namespace
} // namespace dz
