#include "engine/block_pieces.hpp"

#include "engine/hex_text.hpp"
#include "engine/output_document.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace dz {
namespace {

constexpr std::uint32_t textStart = 0x9D000000;

// The document as UTF-16 text, its blocks taken in pieces.
class PiecedText final : public DocumentOutput {
  public:
    class Piece final : public LineSink {
      public:
        void writeLine(TextView line) override { (text += line) += u"\r\n"; }
        void writeRow(std::span<const std::uint32_t> words) override {
            char16_t row[longestRow];
            (text += TextView(row, putRow(row, words))) += u"\r\n";
        }
        Text text;
    };

    void expect(const DocumentSize&) override {}
    void writeLine(TextView line) override { piece_.writeLine(line); }
    void writeRow(std::span<const std::uint32_t> words) override { piece_.writeRow(words); }
    Outcome deliver() override { return Outcome::success(); }
    std::unique_ptr<LineSink> newPiece() override { return std::make_unique<Piece>(); }
    void addPiece(LineSink& piece) override {
        if (failAt_ == ++added_) {
            throw std::runtime_error("the destination broke");
        }
        piece_.text += static_cast<Piece&>(piece).text;
        static_cast<Piece&>(piece).text.clear();
    }

    void failAt(int piece) { failAt_ = piece; }
    const Text& text() const { return piece_.text; }
    int added() const { return added_; }

  private:
    Piece piece_;
    int added_ = 0;
    int failAt_ = 0;
};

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

Text wholeDocument(const BlockSettings& settings, const FunctionTable& functions,
                   const CodeWords& code) {
    test::RecordingLog log;
    DocumentText document(log);
    emitBlocks(settings, functions, code, document);
    return document.text();
}

TEST(BlockPieces, StretchesOfAnySizeMakeTheSameDocumentInBothModes) {
    struct Case {
        const char* what;
        FunctionTable functions;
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
            Text whole = wholeDocument(settings, c.functions, code);
            for (std::uint64_t stretch : {1, 3, 8, 9, 17, 64, 1000}) {
                PiecedText pieced;
                emitBlocksInPieces(settings, c.functions, code, pieced, stretch);
                EXPECT_EQ(pieced.text(), whole)
                    << c.what << ", " << (mode == ConversionMode::Join ? "Join" : "Merge")
                    << ", stretches of " << stretch << " words";
            }
        }
    }
}

TEST(BlockPieces, AFailedPieceStopsTheRunAndReachesTheCaller) {
    std::vector<std::uint8_t> bytes = codeOf(4000);
    std::vector<std::string> names; // the table's names stand here
    names.reserve(400);
    FunctionTable functions;
    for (std::uint32_t word = 0; word < 4000; word += 10) {
        names.push_back("f" + std::to_string(word));
        functions.push_back({textStart + 4 * word, names.back()});
    }
    BlockSettings settings{ConversionMode::Merge, BlockKeyword::Csub, u"prog", 0};
    PiecedText pieced;
    pieced.failAt(5);
    EXPECT_THROW(emitBlocksInPieces(settings, functions, {textStart, bytes}, pieced, 16),
                 std::runtime_error);
    EXPECT_EQ(pieced.added(), 5);
}

} // namespace
} // namespace dz
