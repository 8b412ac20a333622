// Throughput of the engine on synthetic code sections from 64 KiB to 16 MiB:
// the ELF file read and its functions listed, the emission of each mode
// alone, a whole run as the window makes it (the document held whole) and
// one as the command line makes it (the document encoded as it is made, the
// bytes discarded).

#include "bench/synthetic_elf.hpp"
#include "cli/encoded_document.hpp"
#include "engine/block_emission.hpp"
#include "engine/conversion_run.hpp"
#include "engine/document/document_text.hpp"
#include "engine/function_log.hpp"
#include "engine/mips/call_rewrite.hpp"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Built once per size: generating 16 MiB would swamp the smaller runs.
const Bytes& elfWithCode(std::int64_t codeBytes) {
    static std::map<std::int64_t, Bytes> files;
    auto [at, added] = files.try_emplace(codeBytes);
    if (added) {
        at->second = dz::bench::syntheticElf(static_cast<std::uint32_t>(codeBytes));
    }
    return at->second;
}

// Keeps what a window would keep of the log: every line, counted.
class CountingLog final : public dz::LogView {
  public:
    void clear() override { characters = 0; }
    void appendLine(dz::TextView line) override { characters += line.size(); }
    std::size_t characters = 0;
};

// The input as read into memory.
dz::InputBytes readInput(const Bytes& bytes) {
    return {dz::Outcome::success(), bytes};
}

class FixedClock final : public dz::Clock {
  public:
    dz::LocalTime now() override { return {2024, 1, 1, 0, 0, 0}; }
};

dz::BlockSettings settingsFor(dz::ConversionMode mode, const dz::elf::ElfFile& file) {
    return {mode, dz::BlockKeyword::Csub, u"bench", file.entryOffset()};
}

void countBytes(benchmark::State& state) {
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void readAndList(benchmark::State& state) {
    const Bytes& elf = elfWithCode(state.range(0));
    CountingLog log;
    for (auto _ : state) {
        dz::elf::ElfFile file = std::get<dz::elf::ElfFile>(dz::elf::openElfFile(elf));
        dz::logFunctions(file, log);
        benchmark::DoNotOptimize(file.blockStarts().data());
    }
    countBytes(state);
}

void emission(benchmark::State& state, dz::ConversionMode mode) {
    const Bytes& elf = elfWithCode(state.range(0));
    CountingLog log;
    dz::elf::ElfFile file = std::get<dz::elf::ElfFile>(dz::elf::openElfFile(elf));
    dz::BlockSettings settings = settingsFor(mode, file);
    dz::CodeWords code = dz::codeWords(file);
    for (auto _ : state) {
        dz::DocumentText document(log);
        document.expect(dz::documentSize(settings, file.blockStarts(), code));
        dz::emitBlocks(settings, file.blockStarts(), code, document);
        benchmark::DoNotOptimize(document.text().data());
    }
    countBytes(state);
}

void wholeRun(benchmark::State& state, dz::ConversionMode mode) {
    const Bytes& elf = elfWithCode(state.range(0));
    FixedClock clock;
    CountingLog log;
    for (auto _ : state) {
        // Held whole, as the window holds it before it goes to the file and
        // the clipboard.
        dz::DocumentText output(log);
        benchmark::DoNotOptimize(dz::convertElf(
            readInput(elf), {mode, dz::BlockKeyword::Csub, {u"in.elf", u"out.bas", u"out"}},
            {clock, log}, output));
        benchmark::DoNotOptimize(output.text().data());
    }
    countBytes(state);
}

void streamedRun(benchmark::State& state, dz::ConversionMode mode) {
    const Bytes& elf = elfWithCode(state.range(0));
    FixedClock clock;
    CountingLog log;
    for (auto _ : state) {
        std::size_t bytes = 0;
        dz::EncodedDocument output(
            [&bytes](std::string_view piece) {
                benchmark::DoNotOptimize(piece.data());
                bytes += piece.size();
            },
            [] { return dz::Outcome::success(); }, {}, {}, u"out.bas", nullptr);
        benchmark::DoNotOptimize(dz::convertElf(
            readInput(elf), {mode, dz::BlockKeyword::Csub, {u"in.elf", u"out.bas", u"out"}},
            {clock, log}, output));
        benchmark::DoNotOptimize(bytes);
    }
    countBytes(state);
}

void codeSizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->RangeMultiplier(4)->Range(64 << 10, 16 << 20)->Unit(benchmark::kMillisecond);
}

BENCHMARK(readAndList)->Apply(codeSizes);
BENCHMARK_CAPTURE(emission, join, dz::ConversionMode::Join)->Apply(codeSizes);
BENCHMARK_CAPTURE(emission, merge, dz::ConversionMode::Merge)->Apply(codeSizes);
BENCHMARK_CAPTURE(wholeRun, join, dz::ConversionMode::Join)->Apply(codeSizes);
BENCHMARK_CAPTURE(wholeRun, merge, dz::ConversionMode::Merge)->Apply(codeSizes);
BENCHMARK_CAPTURE(streamedRun, join, dz::ConversionMode::Join)->Apply(codeSizes);
BENCHMARK_CAPTURE(streamedRun, merge, dz::ConversionMode::Merge)->Apply(codeSizes);

} // namespace

BENCHMARK_MAIN();
