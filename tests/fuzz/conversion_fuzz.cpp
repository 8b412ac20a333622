// Converts arbitrary bytes in both modes and checks what must hold for any
// input: the run completes; it either refuses the file, writing nothing, or
// delivers a document that ends with CR LF and stays within a small multiple
// of the input's size. The document's blocks, and those of a small document
// of its own, are also put into the bytes taken as a BASIC program, as they
// are and as a program saved with a UTF-8 mark, with CR line breaks or as
// UTF-16 would give them: a second splice must change nothing, the mark must
// stay first, and UTF-16 text must be refused.

#include "engine/block_emission.hpp"
#include "engine/conversion_run.hpp"
#include "engine/document/program_lines.hpp"
#include "engine/document/program_splice.hpp"
#include "tests/support/held_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Every byte of input yields at most a few characters of output: a code word
// (4 bytes) becomes 9 characters plus its share of a row, a symbol entry (16
// bytes) at most one log row and one block header, and the listed names add up
// to at most twice the input. That comes to about 7 characters per byte in the
// document and 9 in the log.
constexpr std::size_t charactersPerByte = 10;
constexpr std::size_t fixedCharacters = 4096;

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

const std::vector<dz::DocumentBlock> smallBlocks = {
    {dz::BlockKeyword::Csub, u"foo", 0, {{dz::BlockPart::Words, 1, {}}}, {0x03E00008}},
    {dz::BlockKeyword::Cfunction, u"Bar", 0, {}, {}}};
using dz::utf8Mark;

std::string latin1Bytes(dz::TextView line) {
    return dz::narrowLatin1(line);
}

void spliceTwice(std::string_view program, const std::vector<dz::DocumentBlock>& document) {
    dz::ProgramSplice first = dz::spliceBlocks(program, document, latin1Bytes);
    if (first.refusal) {
        return;
    }
    dz::ProgramSplice second = dz::spliceBlocks(first.program, document, latin1Bytes);
    require(!second.refusal && second.program == first.program,
            "a second splice of the same blocks changes nothing");
    require(!program.starts_with(utf8Mark) || first.program.starts_with(utf8Mark),
            "a UTF-8 mark stays first");
}

// The start of the program as UTF-16 without its mark, each byte a
// character: refused whenever those characters are not NUL.
void spliceWidened(std::string_view program, const std::vector<dz::DocumentBlock>& document) {
    program = program.substr(0, 512);
    for (bool littleEnd : {true, false}) {
        std::string wide;
        for (char c : program) {
            wide += littleEnd ? c : '\0';
            wide += littleEnd ? '\0' : c;
        }
        bool text = !program.empty() && program.find('\0') == std::string::npos;
        require(!text || dz::spliceBlocks(wide, document, latin1Bytes).refusal.has_value(),
                "UTF-16 text is refused");
    }
}

// The program as it is and as other editors would have saved it.
void spliceForms(std::string_view program, const std::vector<dz::DocumentBlock>& document) {
    spliceTwice(program, document);
    spliceTwice(std::string(utf8Mark) + std::string(program), document);
    std::string crBreaks(program);
    for (char& c : crBreaks) {
        c = c == '\n' ? '\r' : c;
    }
    spliceTwice(crBreaks, document);
    spliceWidened(program, document);
}

// The blocks of a conversion as the splice into a program takes them.
class GatheredBlocks final : public dz::DocumentOutput {
  public:
    void expect(const dz::DocumentSize&) override {}
    void writeLine(dz::TextView) override {}
    void writeRow(std::span<const std::uint32_t>) override {}
    void writeBlocks(const dz::DocumentBlocks& made) override {
        dz::makeBlocks(made, [this](const dz::StretchValues& values) { blocks.add(values); });
    }
    dz::Outcome deliver() override { return dz::Outcome::success(); }

    dz::BlockGathering blocks;
};

void convert(dz::ConversionMode mode, dz::BlockKeyword keyword, const std::uint8_t* data,
             std::size_t size) {
    dz::test::TestWorld world;
    dz::FileSelection selection{u"fuzz.elf", u"fuzz.bas", u"fuzz"};
    dz::test::HeldRun run =
        dz::test::convertHeld(world, {data, data + size}, {mode, keyword, selection});
    const dz::RunReport& report = run.report;
    std::size_t logCharacters = 0;
    for (const dz::Text& line : world.log.lines) {
        logCharacters += line.size();
    }
    std::size_t bound = charactersPerByte * size + fixedCharacters;
    const dz::Text& document = run.document;
    require(logCharacters <= bound, "the log stays within a multiple of the input");
    if (!report.converted) {
        require(document.empty() && !run.delivered, "a refusal writes nothing");
        return;
    }
    require(report.outcome.ok(), "the run delivers its document");
    require(document.size() >= 2 && document.ends_with(u"\r\n"), "the document ends with CR LF");
    require(document.size() <= bound, "the document stays within a multiple of the input");
    require(run.delivered, "the document is delivered");
    GatheredBlocks gathered;
    dz::convertElf({dz::Outcome::success(), {data, data + size}}, {mode, keyword, selection},
                   {world.clock, world.log}, gathered);
    spliceTwice({reinterpret_cast<const char*>(data), size}, gathered.blocks.take());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    convert(dz::ConversionMode::Join, dz::BlockKeyword::Csub, data, size);
    convert(dz::ConversionMode::Merge, dz::BlockKeyword::Cfunction, data, size);
    spliceForms({reinterpret_cast<const char*>(data), size}, smallBlocks);
    return 0;
}
