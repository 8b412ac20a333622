#include "engine/block_pieces.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace dz {

namespace {

// More threads gain little: the pieces go out one by one, and each holds
// its own buffer.
constexpr unsigned mostThreads = 4;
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
        changed_.wait(lock, [&] {
            return failed_ || taken_ == stretches_ || taken_ < added_ + slots_.size();
        });
        if (failed_ || taken_ == stretches_) {
            return false;
        }
        stretch = taken_++;
        piece = slots_[stretch % slots_.size()].piece.get();
        return true;
    }

    void made(std::size_t stretch) {
        std::lock_guard lock(mutex_);
        slots_[stretch % slots_.size()].made = true;
        changed_.notify_all();
    }

    void fail(std::exception_ptr error) {
        std::lock_guard lock(mutex_);
        if (!error_) {
            error_ = error;
        }
        failed_ = true;
        changed_.notify_all();
    }

    // Adds the stretches to the output in their order as they are made.
    void addAll(DocumentOutput& output) {
        for (std::size_t k = 0; k < stretches_; ++k) {
            Slot& slot = slots_[k % slots_.size()];
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return failed_ || slot.made; });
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
            changed_.notify_all();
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
    std::condition_variable changed_;
    std::size_t taken_ = 0;
    std::size_t added_ = 0;
    bool failed_ = false;
    std::exception_ptr error_;
};

unsigned threadsFor(std::size_t stretches) {
    unsigned threads = std::max(1u, std::min(std::thread::hardware_concurrency(), mostThreads));
    return static_cast<unsigned>(std::min<std::size_t>(threads, stretches));
}

} // namespace

void emitBlocksInPieces(const BlockSettings& settings, const FunctionTable& functions,
                        const CodeWords& code, DocumentOutput& output, std::uint64_t stretchWords) {
    std::unique_ptr<LineSink> probe = output.newPiece();
    BlockPlan plan = planBlocks(functions, code, probe ? stretchWords : allWords);
    unsigned threads = threadsFor(plan.stretches.size());
    if (!probe || threads < 2) {
        for (const Stretch& stretch : plan.stretches) {
            emitStretch(settings, functions, code, plan, stretch, output);
        }
        closeBlocks(settings, output);
        return;
    }
    probe.reset();
    PieceRing ring(output, plan.stretches.size(), threads + sparePieces);
    auto make = [&] {
        try {
            std::size_t stretch = 0;
            LineSink* piece = nullptr;
            while (ring.take(stretch, piece)) {
                emitStretch(settings, functions, code, plan, plan.stretches[stretch], *piece);
                ring.made(stretch);
            }
        } catch (...) {
            ring.fail(std::current_exception());
        }
    };
    std::vector<std::thread> makers;
    for (unsigned t = 0; t < threads; ++t) {
        try {
            makers.emplace_back(make);
        } catch (const std::system_error&) {
            break; // the threads there are will make every stretch
        }
    }
    if (makers.empty()) {
        make();
    }
    ring.addAll(output);
    for (std::thread& maker : makers) {
        maker.join();
    }
    ring.rethrow();
    closeBlocks(settings, output);
}

} // namespace dz
