#include "cli/encoded_document.hpp"

#include "engine/document/document_text.hpp"
#include "tests/support/test_ports.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace dz {
namespace {

using test::RecordingLog;

// Rows enough to fill the buffer a few times, text lines between them (one
// with a name above 127, one longer than the buffer) and rows of every length.
void writeSampleLines(LineSink& lines) {
    lines.writeLine(u"'  File test.bas  written 05-Mar-2016  09:07:03");
    lines.writeLine(u"CSUB caf\u00E9");
    std::vector<std::uint32_t> words;
    for (std::uint32_t i = 0; i < 8 * 30000; ++i) {
        words.push_back(i * 0x9E3779B9u);
    }
    for (std::size_t at = 0; at < words.size(); at += 8) {
        lines.writeRow(std::span(words).subspan(at, 1 + at / 8 % 8));
        if (at % 40000 == 0) {
            lines.writeLine(u"    'f" + Text(at / 8 % 50, u'x'));
        }
    }
    lines.writeLine(Text(70000, u'n'));
    lines.writeLine(u"END CSUB");
}

struct Written {
    std::vector<std::string> pieces;
    std::string bytes() const {
        std::string all;
        for (const std::string& piece : pieces) {
            all += piece;
        }
        return all;
    }
};

EncodedDocument documentInto(Written& written, Outcome finish, LogView* echo) {
    return EncodedDocument(
        [&written](std::string_view bytes) { written.pieces.emplace_back(bytes); },
        [finish] { return finish; }, {}, {}, u"out.bas", echo);
}

TEST(EncodedDocument, GivesTheWholeDocumentsBytesInPiecesAndEchoesItsLines) {
    RecordingLog wholeLog;
    DocumentText whole(wholeLog);
    writeSampleLines(whole);
    Written written;
    RecordingLog echo;
    EncodedDocument encoded = documentInto(written, Outcome::success(), &echo);
    writeSampleLines(encoded);
    EXPECT_TRUE(encoded.deliver().ok());
    EXPECT_EQ(written.bytes(), narrowLatin1(whole.text()));
    // Pieces of a mebibyte and a little more; a line longer than the room
    // beyond one goes on its own.
    EXPECT_GT(written.pieces.size(), 2u);
    for (const std::string& piece : written.pieces) {
        EXPECT_TRUE(piece.size() < (1 << 20) + (1 << 16) ||
                    piece == std::string(70000, 'n') + "\r\n");
    }
    EXPECT_EQ(echo.lines, wholeLog.lines);
}

// Pieces made apart and added in turn, among lines written straight in, each
// piece's buffer grown past its first room and then used again.
TEST(EncodedDocument, PiecesAddedAmongLinesGiveTheSameBytes) {
    RecordingLog wholeLog;
    DocumentText whole(wholeLog);
    Written written;
    EncodedDocument encoded = documentInto(written, Outcome::success(), nullptr);
    EncodedStretch first;
    EncodedStretch second;
    for (LineSink* lines : {static_cast<LineSink*>(&whole), static_cast<LineSink*>(&encoded)}) {
        lines->writeLine(u"CSUB caf\u00E9");
    }
    for (int round = 0; round < 3; ++round) {
        EncodedStretch& piece = round % 2 == 0 ? first : second;
        for (LineSink* lines : {static_cast<LineSink*>(&whole), static_cast<LineSink*>(&piece)}) {
            writeSampleLines(*lines);
        }
        encoded.addStretch(piece);
    }
    for (LineSink* lines : {static_cast<LineSink*>(&whole), static_cast<LineSink*>(&encoded)}) {
        lines->writeLine(u"END CSUB");
    }
    EXPECT_TRUE(encoded.deliver().ok());
    EXPECT_EQ(written.bytes(), narrowLatin1(whole.text()));
}

// A writer much slower than the pieces come: they wait their turn, and no
// buffer is filled again before its bytes are written.
TEST(EncodedDocument, ASlowWriterStillGetsEveryByteInOrder) {
    RecordingLog wholeLog;
    DocumentText whole(wholeLog);
    Written written;
    EncodedDocument encoded(
        [&written](std::string_view bytes) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            written.pieces.emplace_back(bytes);
        },
        [] { return Outcome::success(); }, {}, {}, u"out.bas", nullptr);
    // One piece, filled again right after it is added, in the buffer it got
    // back for its bytes.
    EncodedStretch piece;
    const std::uint32_t words[] = {0x27BDFFE8, 0xAFBF0014, 0x0C000000, 0x03E00008};
    for (std::uint32_t round = 0; round < 40; ++round) {
        Text number = widenLatin1(std::to_string(round));
        for (LineSink* lines : {static_cast<LineSink*>(&whole), static_cast<LineSink*>(&piece)}) {
            lines->writeLine(u"    'piece " + number);
            lines->writeRow(std::span(words).first(1 + round % 4));
        }
        encoded.addStretch(piece);
        if (round < 20) { // then pieces only, one right after the other
            for (LineSink* lines :
                 {static_cast<LineSink*>(&whole), static_cast<LineSink*>(&encoded)}) {
                lines->writeLine(u"'between " + number);
            }
        }
    }
    EXPECT_TRUE(encoded.deliver().ok());
    EXPECT_EQ(written.bytes(), narrowLatin1(whole.text()));
}

TEST(EncodedDocument, AFailedDestinationIsLoggedOnlyWhenEchoing) {
    Written written;
    RecordingLog echo;
    EncodedDocument echoed = documentInto(written, Outcome::failure(u"No space left"), &echo);
    echoed.writeLine(u"'");
    EXPECT_EQ(echoed.deliver().reason(), u"No space left");
    EXPECT_EQ(echo.lines,
              (std::vector<Text>{u"'", u"'  The file out.bas was not written: No space left"}));
    EncodedDocument silent = documentInto(written, Outcome::failure(u"No space left"), nullptr);
    EXPECT_EQ(silent.deliver().reason(), u"No space left");
}

// A write that fails on the writer's thread fails the hand's next wait, on
// the hand's own thread, not the process.
// The pieces handed after it are not written: the destination would get
// them past the gap.
TEST(OrderedWriter, AFailedWriteIsThrownToTheHand) {
    std::vector<std::string> written;
    OrderedWriter writer([&written](std::string_view bytes) {
        if (bytes == "second") {
            throw std::bad_alloc();
        }
        written.emplace_back(bytes);
    });
    writer.hand("first");
    writer.hand("second");
    EXPECT_THROW(writer.wait(), std::bad_alloc);
    writer.hand("third");
    writer.wait();
    EXPECT_EQ(written, std::vector<std::string>{"first"});
}

} // namespace
} // namespace dz
