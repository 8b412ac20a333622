#include "cli/document_way.hpp"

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

DocumentWay::DocumentWay(const CommandLinePaths& paths, std::optional<ReadProgram> program,
                         Interrupted interrupted, std::FILE* out, LogView* echo)
    : file_(paths.output.value_or(platform::SystemPath()), interrupted), stream_(out),
      document_(write(paths), finish(paths), reserve(paths), settle(paths),
                paths.selection.outputPath, echo) {
    if (program) {
        program_.emplace(*paths.output, std::move(*program), std::move(interrupted));
    }
}

EncodedDocument::Write DocumentWay::write(const CommandLinePaths& paths) {
    if (paths.output) {
        return [this](std::string_view bytes) {
            if (program_) {
                program_->write(bytes);
            } else {
                file_.write(bytes);
            }
        };
    }
    return [this](std::string_view bytes) { stream_.write(bytes); };
}

// Room only in a file the document goes to whole: not in a program it is
// spliced into, nor on standard output.
EncodedDocument::Reserve DocumentWay::reserve(const CommandLinePaths& paths) {
    if (paths.output) {
        return [this](std::size_t size) {
            if (!program_) {
                file_.reserve(size);
            }
        };
    }
    return {};
}

// Only a file the document goes to whole waits on the disk: a program is
// spliced at the end.
EncodedDocument::Settle DocumentWay::settle(const CommandLinePaths& paths) {
    if (paths.output) {
        return [this] {
            if (!program_) {
                file_.settle();
            }
        };
    }
    return {};
}

EncodedDocument::Finish DocumentWay::finish(const CommandLinePaths& paths) {
    if (paths.output) {
        return [this] { return program_ ? program_->finish() : file_.finish(); };
    }
    return [this] { return stream_.finish(); };
}

} // namespace dz
