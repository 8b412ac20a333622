// Throughput of the engine on synthetic code sections from 64 KiB to 16 MiB:
// the ELF file read and its functions listed, the emission of each mode
// alone, a whole run as the window makes it (the document held whole) and
// one as the command line makes it (the document encoded as it is made, the
// bytes discarded).

#include "bench/synthetic_elf.hpp"
#include "cli/encoded_document.hpp"
#include "engine/block_emission.hpp"
#include "engine/call_rewrite.hpp"
#include "engine/conversion_run.hpp"
#include "engine/function_log.hpp"
#include "engine/output_document.hpp"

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

class BytesInput final : public dz::InputFiles {
  public:
    explicit BytesInput(const Bytes& bytes) : bytes_(bytes) {}
    dz::InputBytes readInput(const dz::Text&) override { return {dz::Outcome::success(), bytes_}; }

  private:
    const Bytes& bytes_;
};

class DiscardDestination final : public dz::Destination {
  public:
    dz::Outcome replaceWith(const dz::Text&, dz::TextView document) override {
        benchmark::DoNotOptimize(document.data());
        return dz::Outcome::success();
    }
};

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
        document.reserve(dz::documentSize(settings, file.blockStarts(), code).about);
        dz::emitBlocks(settings, file.blockStarts(), code, document);
        benchmark::DoNotOptimize(document.text().data());
    }
    countBytes(state);
}

void wholeRun(benchmark::State& state, dz::ConversionMode mode) {
    const Bytes& elf = elfWithCode(state.range(0));
    BytesInput input(elf);
    DiscardDestination destination;
    FixedClock clock;
    CountingLog log;
    dz::Ports ports{input, destination, nullptr, clock, log};
    for (auto _ : state) {
        dz::RunReport report =
            dz::runConversion(mode, dz::BlockKeyword::Csub, {u"in.elf", u"out.bas", u"out"}, ports);
        benchmark::DoNotOptimize(report.document.data());
    }
    countBytes(state);
}

void streamedRun(benchmark::State& state, dz::ConversionMode mode) {
    const Bytes& elf = elfWithCode(state.range(0));
    BytesInput input(elf);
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
            input.readInput(u"in.elf"),
            {mode, dz::BlockKeyword::Csub, {u"in.elf", u"out.bas", u"out"}}, {clock, log}, output));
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
