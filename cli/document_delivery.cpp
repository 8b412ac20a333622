#include "cli/document_delivery.hpp"

namespace dz {

void DestinationBytes::reserve(std::size_t size) {
    if (!interrupted() && open().ok()) {
        file_.reserve(size);
    }
}

void DestinationBytes::write(std::string_view bytes) {
    if (!interrupted() && open().ok()) {
        file_.write(bytes);
    }
}

void DestinationBytes::settle() {
    if (!interrupted() && open().ok()) {
        file_.settle();
    }
}

Outcome DestinationBytes::finish() {
    if (interrupted()) {
        return Outcome::failure(u"interrupted");
    }
    return open().ok() ? file_.commit() : *opened_;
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

Outcome ProgramBytes::finish() {
    splice_ = spliceBlocks(program_, document_);
    document_ = {};
    if (splice_.refusal) {
        return Outcome::failure(*splice_.refusal);
    }
    // A program that comes out as it was is left alone, so that an editor
    // holding it open sees no change.
    if (splice_.blocks.empty() || splice_.program == program_) {
        return Outcome::success();
    }
    file_.write(splice_.program);
    return file_.finish();
}

// The callbacks reach the destination only once the document is written,
// after it is chosen here.
DocumentDelivery::DocumentDelivery(const CommandLinePaths& paths,
                                   std::optional<ReadProgram> program, Interrupted interrupted,
                                   std::FILE* out, LogView* echo)
    : document_([this](std::string_view bytes) { destination_->write(bytes); },
                [this] { return destination_->finish(); },
                [this](std::size_t size) { destination_->reserve(size); },
                [this] { destination_->settle(); }, paths.selection.outputPath, echo) {
    if (program) {
        auto bytes = std::make_unique<ProgramBytes>(*paths.output, std::move(*program),
                                                    std::move(interrupted));
        program_ = bytes.get();
        destination_ = std::move(bytes);
    } else if (paths.output) {
        destination_ = std::make_unique<DestinationBytes>(*paths.output, std::move(interrupted));
    } else {
        destination_ = std::make_unique<StreamBytes>(out);
    }
}

} // namespace dz
