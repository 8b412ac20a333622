// Converts arbitrary bytes in both modes and checks what must hold for any
// input: the run completes; it either refuses the file, writing nothing, or
// delivers a document that ends with CR LF and stays within a small multiple
// of the input's size. The document's blocks are also put into the bytes
// taken as a BASIC program, where a second splice must change nothing.

#include "engine/conversion_run.hpp"
#include "engine/program_splice.hpp"
#include "tests/support/test_ports.hpp"

#include <cstdio>
#include <cstdlib>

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

void splice(const std::uint8_t* data, std::size_t size, const dz::Text& document) {
    std::string_view program(reinterpret_cast<const char*>(data), size);
    std::string bytes = dz::narrowLatin1(document);
    dz::ProgramSplice first = dz::spliceBlocks(program, bytes);
    if (first.refusal) {
        return;
    }
    dz::ProgramSplice second = dz::spliceBlocks(first.program, bytes);
    require(!second.refusal && second.program == first.program,
            "a second splice of the same blocks changes nothing");
}

void convert(dz::ConversionMode mode, bool csub, const std::uint8_t* data, std::size_t size) {
    dz::test::TestWorld world;
    world.files.files[u"fuzz.elf"] = {data, data + size};
    dz::FileSelection selection{u"fuzz.elf", u"fuzz.bas", u"fuzz"};
    dz::RunReport report = dz::runConversion(mode, csub, selection, world.ports);
    std::size_t logCharacters = 0;
    for (const dz::Text& line : world.log.lines) {
        logCharacters += line.size();
    }
    std::size_t bound = charactersPerByte * size + fixedCharacters;
    const dz::Text& document = report.document;
    require(logCharacters <= bound, "the log stays within a multiple of the input");
    if (!report.converted) {
        require(world.files.written.empty() && !world.clipboard.text, "a refusal writes nothing");
        return;
    }
    require(report.outcome.ok(), "the run delivers its document");
    require(document.size() >= 2 && document.ends_with(u"\r\n"), "the document ends with CR LF");
    require(document.size() <= bound, "the document stays within a multiple of the input");
    require(world.files.written[selection.outputPath] == document,
            "the destination holds the document");
    splice(data, size, document);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    convert(dz::ConversionMode::Join, true, data, size);
    convert(dz::ConversionMode::Merge, false, data, size);
    return 0;
}
