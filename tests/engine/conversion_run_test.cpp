#include "tests/engine/conversion_helpers.hpp"
#include "tests/support/elf_bytes.hpp"
#include "tests/support/held_run.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace dz {
namespace {

using namespace test;

ElfImage smallProgram() {
    return buildElf(0x9D000000, {0x03E00008, 0x00000000, 0x0F400000, 0x00000000},
                    {{"leaf", 0x9D000000}, {"main", 0x9D000008}});
}

// The engine's conversion of the small program, the document held.
struct HeldFiles {
    TestWorld world;
    FileSelection selection{u"in.elf", u"out.bas", u"out"};
    HeldRun convert(ConversionMode mode, BlockKeyword keyword = BlockKeyword::Csub) {
        return convertHeld(world, smallProgram().bytes, {mode, keyword, selection});
    }
};

TEST(ConversionRun, LogsTheOpeningTheFunctionsAndEveryLine) {
    HeldFiles run;
    run.world.log.appendLine(u"from an earlier selection");
    HeldRun held = run.convert(ConversionMode::Merge);
    EXPECT_EQ(run.world.log.lines,
              (std::vector<Text>{u"'  processing in.elf",
                                 u"'  saving to  out.bas",
                                 u" ",
                                 u"'  Using merge Mode",
                                 u" ",
                                 u"'  Functions found:",
                                 u"'  Address    Function",
                                 u"'  9D000000  leaf",
                                 u"'  9D000008  main",
                                 u"",
                                 u"'  File out.bas  written 05-Mar-2016  09:07:03",
                                 u"'",
                                 u"CSUB out",
                                 u"    00000002",
                                 u"    'leaf",
                                 u"    03E00008 00000000 ",
                                 u"    'main",
                                 u"    0411FFFD 00000000 ",
                                 u"END CSUB",
                                 u" ",
                                 u" "}));
    EXPECT_EQ(held.document,
              documentOf({u"'  File out.bas  written 05-Mar-2016  09:07:03", u"'", u"CSUB out",
                          u"    00000002", u"    'leaf", u"    03E00008 00000000 ", u"    'main",
                          u"    0411FFFD 00000000 ", u"END CSUB"}));
    EXPECT_TRUE(held.delivered);
    EXPECT_TRUE(held.report.outcome.ok());
}

TEST(ConversionRun, EachRunStartsAfreshAndTheLastOneStays) {
    HeldFiles run;
    Text join = run.convert(ConversionMode::Join).document;
    Text merge = run.convert(ConversionMode::Merge, BlockKeyword::Cfunction).document;
    EXPECT_EQ(run.world.log.clears, 2);
    EXPECT_EQ(run.world.log.lines[3], u"'  Using merge Mode");
    EXPECT_EQ(run.world.log.lines[12], u"CFUNCTION out");
    EXPECT_NE(merge, join);
    EXPECT_EQ(run.convert(ConversionMode::Join).document, join);
    EXPECT_EQ(run.world.log.lines[3], u"'  Using join Mode");
}

TEST(ConversionRun, NoDestinationNamesTheDocumentTest) {
    HeldFiles run;
    run.selection = {u"in.elf", u"", u"test"};
    HeldRun held = run.convert(ConversionMode::Merge);
    EXPECT_EQ(run.world.log.lines[1], u"'  saving to  ");
    EXPECT_EQ(run.world.log.lines[10], u"'  File test.bas  written 05-Mar-2016  09:07:03");
    EXPECT_TRUE(held.document.starts_with(run.world.log.lines[10] + u"\r\n"));
    EXPECT_TRUE(held.report.outcome.ok());
}

TEST(ConversionRun, AnUnreadableInputIsLoggedAndNothingReachesTheOutput) {
    TestWorld world;
    bool delivered = false;
    DocumentText output(world.log, [&delivered](const Text&) {
        delivered = true;
        return Outcome::success();
    });
    RunReport report = convertElf(
        {Outcome::failure(u"No such file or directory"), {}},
        {ConversionMode::Merge, BlockKeyword::Csub, {u"missing.elf", u"out.bas", u"out"}},
        {world.clock, world.log}, output);
    EXPECT_EQ(report.outcome.reason(), u"No such file or directory");
    EXPECT_EQ(report.failurePath, u"missing.elf");
    EXPECT_FALSE(report.converted);
    EXPECT_TRUE(output.text().empty());
    EXPECT_FALSE(delivered);
    ASSERT_EQ(world.log.lines.size(), 6u);
    EXPECT_EQ(world.log.lines[0], u"'  processing missing.elf");
    EXPECT_EQ(
        world.log.lines[5],
        u"'  Cannot read missing.elf: No such file or directory; nothing was written or copied");
}

struct RefusalCase {
    const char* what;
    std::vector<std::uint8_t> input;
    FileSelection selection;
    bool destinationIsInput;
    Text logged; // the one line after the opening lines
};

// Each refusal leaves the output untouched: no line, no delivery.
TEST(ConversionRun, RefusesBeforeWritingAnything) {
    std::vector<std::uint8_t> sound =
        buildElf(0x9D000000, {0x11111111, 0x22222222}, {{"f", 0x9D000000}}).bytes;
    std::vector<std::uint8_t> cut = sound;
    setSectionSize(cut, 1, 0xFFFFFFF0); // section 1 is .text
    std::string text = "int main(void) { return 0; }\n";
    const std::u16string unlinked =
        u"'  Cannot convert in.elf: a relocatable object (.o), not a linked program: link it "
        u"first, with -nostdlib -Wl,-Ttext=0x9D000000 -Wl,-e,main; nothing was written or copied";
    const RefusalCase cases[] = {
        {"an i386 program",
         fixtureBytes("notmips.elf"),
         {u"in.elf", u"out.bas", u"out"},
         false,
         u"'  Cannot convert in.elf: e_machine is 3, not 8: the file is not MIPS code; nothing "
         u"was written or copied"},
        {"a MIPS object not linked",
         fixtureBytes("unlinked.o"),
         {u"in.elf", u"out.bas", u"out"},
         false,
         unlinked},
        {"a text file",
         {text.begin(), text.end()},
         {u"in.elf", u"out.bas", u"out"},
         false,
         u"'  Cannot convert in.elf: not an ELF file; nothing was written or copied"},
        {"ELF64",
         {0x7F, 'E', 'L', 'F', 2, 1},
         {u"in.elf", u"out.bas", u"out"},
         false,
         u"'  Cannot convert in.elf: not an ELF32 little-endian file; nothing was written or "
         u"copied"},
        {"code past the end",
         cut,
         {u"in.elf", u"out.bas", u"out"},
         false,
         u"'  Cannot convert in.elf: the code section (.text) runs past the end of the file (cut "
         u"short or damaged); nothing was written or copied"},
        {"the input as destination",
         sound,
         {u"in.elf", u"link.bas", u"link"},
         true,
         u"'  Cannot convert in.elf: the destination link.bas is this very file; nothing was "
         u"written or copied"},
        {"a line break in the name",
         sound,
         {u"in.elf", u"a\r\nb.bas", u"a\r\nb"},
         false,
         u"'  Cannot convert a\r\nb.bas: the block name taken from this file name holds a "
         u"control character; nothing was written or copied"},
    };
    for (const RefusalCase& test : cases) {
        for (ConversionMode mode : {ConversionMode::Join, ConversionMode::Merge}) {
            TestWorld world;
            HeldRun run =
                convertHeld(world, test.input,
                            {mode, BlockKeyword::Csub, test.selection, test.destinationIsInput});
            EXPECT_FALSE(run.report.converted) << test.what;
            EXPECT_FALSE(run.report.outcome.ok()) << test.what;
            EXPECT_TRUE(run.document.empty()) << test.what;
            EXPECT_FALSE(run.delivered) << test.what;
            ASSERT_EQ(world.log.lines.size(), 6u) << test.what;
            EXPECT_EQ(world.log.lines[5], test.logged) << test.what;
        }
    }
}

// A large input as a mapped one is: it is let go when the examination, its
// last reader, is done.
class LetGoInput {
  public:
    explicit LetGoInput(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    InputBytes read() {
        InputBytes input;
        input.mapping =
            std::shared_ptr<const void>(bytes_.data(), [this](const void*) { letGo = true; });
        input.mapped = bytes_;
        return input;
    }
    std::atomic<bool> letGo{false};

  private:
    std::vector<std::uint8_t> bytes_;
};

class OrderedOutput final : public DocumentOutput {
  public:
    explicit OrderedOutput(const std::atomic<bool>& examined) : examined_(examined) {}
    void expect(const DocumentSize&) override {}
    void writeLine(TextView) override {}
    void writeRow(std::span<const std::uint32_t>) override {}
    Outcome deliver() override {
        examinedAtDelivery = examined_.load();
        return Outcome::success();
    }
    bool examinedAtDelivery = false;

  private:
    const std::atomic<bool>& examined_;
};

// An input cut short while it is examined ends the run: the document must not
// have taken the destination's place by then.
TEST(ConversionRun, TheDocumentIsDeliveredOnlyOnceALargeInputIsExamined) {
    std::vector<std::uint8_t> bytes = smallProgram().bytes;
    bytes.resize(4 << 20);
    LetGoInput input(std::move(bytes));
    TestWorld world;
    OrderedOutput output(input.letGo);
    RunReport report = convertElf(
        input.read(), {ConversionMode::Merge, BlockKeyword::Csub, {u"in.elf", u"out.bas", u"out"}},
        {world.clock, world.log}, output);
    EXPECT_TRUE(report.converted);
    EXPECT_TRUE(output.examinedAtDelivery);
}

TEST(ConversionRun, NameBytesAbove127KeepTheirCode) {
    ElfImage image = buildElf(0x9D000000, {0}, {{"caf\xE9", 0x9D000000}});
    Text joined = convertImage(ConversionMode::Join, image);
    EXPECT_NE(joined.find(u"CSUB caf\u00E9\r\n"), Text::npos);
    EXPECT_NE(narrowLatin1(joined).find("CSUB caf\xE9\r\n"), std::string::npos);
    EXPECT_NE(convertImage(ConversionMode::Merge, image).find(u"    'caf\u00E9\r\n"), Text::npos);
}

} // namespace
} // namespace dz
