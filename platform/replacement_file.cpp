/*
 * Passes bytes through a buffer to a temporary file until something fails, then passes on no more.
 * The writing methods and settle return nothing, so a caller learns of their failures from commit.
 * The state that joins buffer, file and failure is made by open, which must come first; opening
 * again starts over with a new one.
 */
#include "platform/replacement_file.hpp"

#include "platform/system_path.hpp"
#include "platform/temporary_file.hpp"
#include "platform/text_encoding.hpp"
#include "platform/write_buffer.hpp"

#include <optional>

namespace dz::platform {

namespace {

// Text is converted to bytes in pieces of 65536 characters, not as one full-size copy.
constexpr std::size_t chunkCharacters = 1 << 16;

} // namespace

struct ReplacementFile::State {
    TemporaryFile file;
    WriteBuffer buffer;
    std::optional<Outcome> failure; // the first

    // Overwrites a failure already held, so callers first check that there is none.
    void keep(Outcome outcome) {
        if (!outcome.ok()) {
            failure = std::move(outcome);
        }
    }

    void writeOut(std::string_view bytes) {
        if (!failure) {
            keep(file.write(bytes));
        }
    }

    void flush() {
        buffer.flush([this](std::string_view bytes) { writeOut(bytes); });
    }
};

ReplacementFile::ReplacementFile() = default;
ReplacementFile::~ReplacementFile() = default;

Outcome ReplacementFile::open(const SystemPath& destination) {
    state_ = std::make_unique<State>();
    Outcome opened = state_->file.open(destination);
    state_->keep(opened);
    return opened;
}

void ReplacementFile::expect(const FileStamp& stamp) {
    if (state_) {
        state_->file.expect(stamp);
    }
}

void ReplacementFile::reserve(std::uint64_t size) {
    if (state_ && !state_->failure) {
        state_->file.reserve(size);
    }
}

void ReplacementFile::startWriteOut() {
    if (state_) {
        state_->file.startWriteOut();
    }
}

void ReplacementFile::write(std::string_view bytes) {
    if (!state_ || state_->failure || !state_->file.isOpen()) {
        return;
    }
    State& state = *state_;
    state.buffer.write(bytes, [&state](std::string_view out) { state.writeOut(out); });
}

void ReplacementFile::writeText(TextView text) {
    forEachChunk(text, chunkCharacters, [&](TextView chunk) { write(fileBytes(chunk)); });
}

void ReplacementFile::settle() {
    if (!state_ || !state_->file.isOpen()) {
        return;
    }
    state_->flush();
    if (!state_->failure) {
        state_->keep(state_->file.settle());
    }
}

Outcome ReplacementFile::commit() {
    // After a failed open the file is closed too, but the failure open kept is returned below
    // instead.
    if (!state_ || (!state_->file.isOpen() && !state_->failure)) {
        return Outcome::failure(u"the file was not opened");
    }
    State& state = *state_;
    state.flush();
    // Checked after the flush, which can itself fail: a file missing its last bytes must not be
    // placed.
    if (!state.failure) {
        state.keep(state.file.place());
    }
    return state.failure ? *state.failure : Outcome::success();
}

} // namespace dz::platform
