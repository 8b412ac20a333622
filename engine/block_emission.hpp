#pragma once

#include "byte_reader.hpp"
#include "elf_scan.hpp"
#include "output_document.hpp"
#include "ports.hpp"

namespace dz {

enum class ConversionMode { Join = 0, Merge = 1 };

struct BlockKeywords {
    Text open;  // with its trailing blank: "CSUB "
    Text close; // "END CSUB"
};

BlockKeywords blockKeywords(bool csubSelected);

struct BlockSettings {
    ConversionMode mode = ConversionMode::Merge;
    BlockKeywords keywords;
    Text baseName;
    Text entryOffset; // the EntryOffsetText of main
};

struct EmissionOutcome {
    // The code section reaches beyond the end of the file; no word was read
    // from there.
    bool ranPastEnd = false;
};

// Walks the code section from the reader's position (the run has seeked to
// .text) and writes the blocks into the document and the log.
EmissionOutcome emitBlocks(const BlockSettings& settings, const ScanResult& scan,
                           ByteReader& reader, OutputDocument& document, LogView& log);

} // namespace dz
