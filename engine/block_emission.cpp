#include "block_emission.hpp"

#include "address_text.hpp"

#include <algorithm>

namespace dz {

namespace {

constexpr TextView indent = u"    ";
constexpr int wordsPerRow = 8;

// A row of the function table whose address is that of a word of the walk.
struct FunctionStart {
    std::uint64_t wordIndex;
    std::size_t row;
};

// The function starts in walk order; rows at one address keep table order.
std::vector<FunctionStart> functionStarts(const FunctionTable& functions, std::uint32_t textStart,
                                          std::uint64_t wordCount) {
    std::vector<FunctionStart> starts;
    for (std::size_t row = 0; row < functions.size(); ++row) {
        auto address = static_cast<std::uint32_t>(hexValue(functions[row].address));
        std::uint32_t offset = address - textStart; // the walk's addresses wrap the same way
        if (offset % 4 == 0 && offset / 4 < wordCount) {
            starts.push_back({offset / 4, row});
        }
    }
    std::stable_sort(
        starts.begin(), starts.end(),
        [](const FunctionStart& a, const FunctionStart& b) { return a.wordIndex < b.wordIndex; });
    return starts;
}

std::uint64_t wordsInSection(std::uint32_t textSize) {
    return (std::uint64_t{textSize} + 3) / 4;
}

// Words that start inside the file; one that straddles its end reads zeros.
std::uint64_t wordsInFile(std::uint64_t textOffset, std::uint64_t fileLength) {
    return textOffset < fileLength ? (fileLength - textOffset + 3) / 4 : 0;
}

std::size_t documentEstimate(const BlockSettings& settings, const ScanResult& scan,
                             const std::vector<FunctionStart>& starts, std::uint64_t wordCount) {
    std::size_t size = 64 + 2 * (settings.keywords.open.size() + settings.baseName.size());
    size += wordCount * 9 + (wordCount / wordsPerRow + 1) * (indent.size() + 2);
    for (const FunctionStart& start : starts) {
        size += 2 * scan.functions[start.row].name.size() + 48;
    }
    return size;
}

class Walk {
  public:
    Walk(const BlockSettings& settings, const FunctionTable& functions, OutputDocument& document,
         LogView& log)
        : settings_(settings), functions_(functions), document_(document), log_(log),
          line_(indent) {
        line_.reserve(indent.size() + wordsPerRow * 9);
        dropsWords_ = dropsWordsOf(0);
    }

    void startFunction(std::size_t row) {
        flush();
        dropsWords_ = dropsWordsOf(row);
        TextView name = functions_[row].name;
        if (settings_.mode == ConversionMode::Merge) {
            if (!started_) {
                write(settings_.keywords.open + settings_.baseName);
                write(Text(indent) + settings_.entryOffset);
            }
            write(Text(indent) + u"'" + Text(name));
        } else if (name != u"main") {
            if (headerWritten_) {
                write(settings_.keywords.close);
                write(u"'");
            }
            write(settings_.keywords.open + Text(name));
            write(Text(indent) + u"00000000");
            headerWritten_ = true;
        }
        started_ = true;
    }

    void addWord(std::uint32_t word) {
        if (dropsWords_) {
            return;
        }
        appendWordText(line_, word);
        line_ += u' ';
        if (++pending_ == wordsPerRow) {
            flush();
        }
    }

    void finish() {
        flush();
        write(settings_.keywords.close);
        log_.appendLine(u" ");
        log_.appendLine(u" ");
    }

  private:
    // main is a dummy in Join: its words are dropped. An empty table counts
    // as a row not named "main".
    bool dropsWordsOf(std::size_t row) const {
        return settings_.mode == ConversionMode::Join && row < functions_.size() &&
               functions_[row].name == u"main";
    }

    void write(TextView line) { writeLine(document_, log_, line); }

    void flush() {
        if (pending_ > 0) {
            write(line_);
            line_.resize(indent.size());
            pending_ = 0;
        }
    }

    const BlockSettings& settings_;
    const FunctionTable& functions_;
    OutputDocument& document_;
    LogView& log_;
    Text line_;
    int pending_ = 0;
    bool dropsWords_ = false; // for the words of the row being walked
    bool started_ = false;
    bool headerWritten_ = false;
};

} // namespace

BlockKeywords blockKeywords(bool csubSelected) {
    if (csubSelected) {
        return {u"CSUB ", u"END CSUB"};
    }
    return {u"CFUNCTION ", u"END CFUNCTION"};
}

EmissionOutcome emitBlocks(const BlockSettings& settings, const ScanResult& scan,
                           ByteReader& reader, OutputDocument& document, LogView& log) {
    const ElfLayout& layout = scan.layout;
    std::uint64_t sectionWords = wordsInSection(layout.textSize);
    std::uint64_t wordCount =
        std::min(sectionWords, wordsInFile(reader.position(), reader.fileLength()));
    auto textStart = static_cast<std::uint32_t>(hexValue(layout.textStart));
    std::vector<FunctionStart> starts = functionStarts(scan.functions, textStart, wordCount);
    document.text.reserve(document.text.size() +
                          documentEstimate(settings, scan, starts, wordCount));

    Walk walk(settings, scan.functions, document, log);
    auto nextStart = starts.begin();
    std::uint32_t current = textStart;
    for (std::uint64_t index = 0; index < wordCount; ++index) {
        for (; nextStart != starts.end() && nextStart->wordIndex == index; ++nextStart) {
            walk.startFunction(nextStart->row);
        }
        walk.addWord(relocatedWord(reader.readU32(), current, textStart));
        current += 4;
    }
    walk.finish();
    return {std::uint64_t{layout.textOffset} + layout.textSize > reader.fileLength()};
}

} // namespace dz
