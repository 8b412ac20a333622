#include "cli/document_delivery.hpp"

#include "engine/block_emission.hpp"
#include "engine/document/block_text.hpp"
#include "engine/document/document_output.hpp"
#include "engine/document/row_text.hpp"
#include "engine/input_bytes.hpp"

namespace dz {

namespace {

// What a user does about a program that another program saved during the
// run: the blocks are added to the text it now has by another run.
Outcome wordedForProgram(Outcome outcome) {
    if (!outcome.ok() && outcome.reason() == platform::destinationChanged) {
        return Outcome::failure(Text(platform::destinationChanged) +
                                u"; convert again to add the blocks to its new text");
    }
    return outcome;
}

} // namespace

void DestinationBytes::reserve(std::size_t size) {
    if (!interrupted() && open().ok()) {
        file_.reserve(size);
    }
}

void DestinationBytes::write(std::string_view bytes) {
    if (!interrupted() && open().ok()) {
        file_.write(bytes);
        if (platform::ReplacementFile::canStartWriteOut) {
            writeOut_.written(bytes.size());
        }
    }
}

// The file's own flush follows no start still under way.
void DestinationBytes::settle() {
    writeOut_.stop();
    if (!interrupted() && open().ok()) {
        file_.settle();
    }
}

// The input is looked at once the document is on the disk, as near to its
// taking the destination's place as the file allows.
Outcome DestinationBytes::finish() {
    writeOut_.stop();
    if (interrupted()) {
        return Outcome::failure(u"interrupted");
    }
    if (!open().ok()) {
        return *opened_;
    }
    file_.settle();
    if (inputUnchanged_ && !inputUnchanged_()) {
        return Outcome::failure(Text(inputChanged));
    }
    return file_.commit();
}

const Outcome& DestinationBytes::open() {
    if (!opened_) {
        opened_ = file_.open(path_);
        if (expected_) {
            file_.expect(*expected_);
        }
    }
    return *opened_;
}

void ProgramDocument::writeLine(TextView line) {
    if (echo_ != nullptr) {
        echo_->appendLine(line);
    }
}

void ProgramDocument::writeRow(std::span<const std::uint32_t> words) {
    if (echo_ != nullptr) {
        echo_->appendLine(RowText(words).text());
    }
}

void ProgramDocument::writeBlocks(const DocumentBlocks& blocks) {
    makeBlocks(blocks, [this](const StretchValues& values) {
        blocks_.add(values);
        if (echo_ != nullptr) {
            writeBlockLines(values, *this);
        }
    });
}

// An input changed under the run is told even where the program would come
// out as it was.
Outcome ProgramDocument::deliver() {
    splice_ = spliceBlocks(program_, blocks_.take(),
                           [](TextView line) { return platform::fileBytes(line); });
    Outcome outcome = Outcome::success();
    if (inputUnchanged_ && !inputUnchanged_()) {
        outcome = Outcome::failure(Text(inputChanged));
    } else if (splice_.refusal) {
        outcome = Outcome::failure(*splice_.refusal);
    } else if (!splice_.blocks.empty() && splice_.program != program_) {
        // A program that comes out as it was is left alone, so that an
        // editor holding it open sees no change.
        file_.write(splice_.program);
        outcome = wordedForProgram(file_.finish());
    }
    if (!outcome.ok() && echo_ != nullptr) {
        echo_->appendLine(notWrittenLine(destination_, outcome.reason()));
    }
    return outcome;
}

// The callbacks reach the destination only once the document is written,
// after it is chosen here.
DocumentDelivery::DocumentDelivery(const CommandLinePaths& paths,
                                   std::optional<ReadProgram> program, Interrupted interrupted,
                                   InputUnchanged inputUnchanged, std::FILE* out, LogView* echo) {
    if (program) {
        program_.emplace(*paths.output, std::move(*program), std::move(interrupted),
                         std::move(inputUnchanged), paths.selection.outputPath, echo);
        return;
    }
    if (paths.output) {
        destination_ = std::make_unique<DestinationBytes>(*paths.output, std::move(interrupted),
                                                          std::move(inputUnchanged));
    } else {
        destination_ = std::make_unique<StreamBytes>(out);
    }
    document_.emplace([this](std::string_view bytes) { destination_->write(bytes); },
                      [this] { return destination_->finish(); },
                      [this](std::size_t size) { destination_->reserve(size); },
                      [this] { destination_->settle(); }, paths.selection.outputPath, echo);
}

} // namespace dz
