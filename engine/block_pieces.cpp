#include "engine/block_pieces.hpp"

#include "engine/document/block_text.hpp"
#include "engine/threads.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>

namespace dz {

namespace {

// Pieces made but not yet added, beyond one per thread.
constexpr std::size_t sparePieces = 2;

// The pieces being made and those made but not yet added, in a ring: the
// stretch k goes to slot k % slots.
class PieceRing {
  public:
    PieceRing(DocumentOutput& output, std::size_t stretches, std::size_t slots)
        : stretches_(stretches) {
        for (std::size_t k = 0; k < slots; ++k) {
            slots_.push_back({output.newPiece(), false});
        }
    }

    // The next stretch to make and its sink, once its slot is free; false
    // when there is none left or the run has failed.
    bool take(std::size_t& stretch, LineSink*& piece) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] {
            return failed_ || taken_ == stretches_ || taken_ < added_ + slots_.size();
        });
        if (failed_ || taken_ == stretches_) {
            return false;
        }
        stretch = taken_++;
        piece = slots_[stretch % slots_.size()].piece.get();
        return true;
    }

    // Makes stretches until none is left or the run has failed.
    template <typename Emit> void make(Emit emit, const std::vector<Stretch>& stretches) {
        try {
            std::size_t stretch = 0;
            LineSink* piece = nullptr;
            while (take(stretch, piece)) {
                emit(stretches[stretch], *piece);
                made(stretch);
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void made(std::size_t stretch) {
        std::lock_guard lock(mutex_);
        slots_[stretch % slots_.size()].made = true;
        made_.notify_one(); // the adder, the only one waiting for it
    }

    void fail(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (!error_) {
            error_ = error;
        }
        failed_ = true;
        freed_.notify_all();
        made_.notify_all();
    }

    // Adds the stretches to the output in their order as they are made.
    void addAll(DocumentOutput& output) {
        for (std::size_t k = 0; k < stretches_; ++k) {
            Slot& slot = slots_[k % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                made_.wait(lock, [&] { return failed_ || slot.made; });
                if (failed_) {
                    return;
                }
            }
            try {
                output.addPiece(*slot.piece);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            std::lock_guard lock(mutex_);
            slot.made = false;
            ++added_;
            freed_.notify_one(); // one slot for one maker
        }
    }

    void rethrow() const {
        if (error_) {
            std::rethrow_exception(error_);
        }
    }

  private:
    struct Slot {
        std::unique_ptr<LineSink> piece;
        bool made = false;
    };

    std::size_t stretches_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable freed_; // makers wait for a slot
    std::condition_variable made_;  // the adder waits for the next piece
    std::size_t taken_ = 0;
    std::size_t added_ = 0;
    bool failed_ = false;
    std::exception_ptr error_;
};

} // namespace

void emitBlocksInPieces(const BlockSettings& settings, const FunctionTable& functions,
                        const CodeWords& code, DocumentOutput& output, std::uint64_t stretchWords) {
    std::unique_ptr<LineSink> probe = output.newPiece();
    BlockPlan plan = planBlocks(functions, code, stretchWords);
    auto threads = probe ? static_cast<std::size_t>(workThreads()) : 1;
    threads = std::min(threads, plan.stretches.size());
    probe.reset();
    bool pieced = false;
    if (threads > 1) {
        PieceRing ring(output, plan.stretches.size(), threads + sparePieces);
        // The calling thread adds the pieces as the others make them.
        pieced = runTogether(threads + 1, [&](std::size_t task) {
            if (task == 0) {
                ring.addAll(output);
                return;
            }
            BlockPiece values;
            ring.make(
                [&](const Stretch& stretch, LineSink& piece) {
                    values.clear();
                    emitStretch(settings, functions, code, plan, stretch, values);
                    writeBlockLines(values, piece);
                },
                plan.stretches);
        });
        ring.rethrow();
    }
    BlockPiece values;
    if (!pieced) {
        for (const Stretch& stretch : plan.stretches) {
            values.clear();
            emitStretch(settings, functions, code, plan, stretch, values);
            writeBlockLines(values, output);
        }
    }
    values.clear();
    closeBlocks(settings, values);
    writeBlockLines(values, output);
}

} // namespace dz
