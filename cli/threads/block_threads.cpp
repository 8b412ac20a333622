#include "cli/threads/block_threads.hpp"

#include "cli/threads/work_threads.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <vector>

namespace dz {

namespace {

// Stretches made but not yet added, beyond one per thread.
constexpr std::size_t spareStretches = 2;

// The stretches being encoded and those encoded but not yet added, in a ring: the
// stretch k goes to slot k % slots.
class StretchRing {
  public:
    StretchRing(std::size_t stretches, std::size_t slots) : stretches_(stretches), slots_(slots) {}

    // Makes stretches until none is left or the run has failed.
    void make(const DocumentBlocks& blocks) {
        try {
            StretchValues values; // this thread's, made again for each stretch
            std::size_t stretch = 0;
            EncodedStretch* encoded = nullptr;
            while (take(stretch, encoded)) {
                blocks.writeStretch(stretch, values, *encoded);
                made(stretch);
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    // Adds the stretches in their order as they are made.
    void addAll(const std::function<void(EncodedStretch&)>& add) {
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
                add(slot.encoded);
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
    // The next stretch to make and its bytes, once its slot is free; false
    // when there is none left or the run has failed.
    bool take(std::size_t& stretch, EncodedStretch*& encoded) {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] {
            return failed_ || taken_ == stretches_ || taken_ < added_ + slots_.size();
        });
        if (failed_ || taken_ == stretches_) {
            return false;
        }
        stretch = taken_++;
        encoded = &slots_[stretch % slots_.size()].encoded;
        return true;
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

    struct Slot {
        EncodedStretch encoded;
        bool made = false;
    };

    std::size_t stretches_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable freed_; // makers wait for a slot
    std::condition_variable made_;  // the adder waits for the next stretch
    std::size_t taken_ = 0;
    std::size_t added_ = 0;
    bool failed_ = false;
    std::exception_ptr error_;
};

} // namespace

bool makeBlocksOnThreads(const DocumentBlocks& blocks,
                         const std::function<void(EncodedStretch&)>& add) {
    std::size_t threads = std::min<std::size_t>(workThreads(), blocks.stretchCount());
    if (threads < 2) {
        return false;
    }
    StretchRing ring(blocks.stretchCount(), threads + spareStretches);
    // The calling thread adds the stretches as the others make them.
    bool made = runTogether(threads + 1, [&](std::size_t task) {
        if (task == 0) {
            ring.addAll(add);
        } else {
            ring.make(blocks);
        }
    });
    ring.rethrow();
    return made;
}

} // namespace dz
