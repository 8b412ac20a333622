#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dz::platform {

// The file a slot's path must still name for the handler to remove it, where
// the slot is claimed before the name is given: 0, any file at the path.
struct SlotMark {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
};

// The paths of the temporary files that an interrupt handler removes. The
// handler may only read what is complete: a slot's path is written while it
// is Filling and read once it is Ready, so claiming and releasing are safe
// while a signal handler or a console handler thread looks at the table.
template <typename Char, std::size_t Length> class InterruptSlots {
  public:
    // The slot the path went into; -1 when it is too long or every slot is
    // taken.
    template <typename Path> int claim(const Path& path, SlotMark mark = {}) {
        if (path.size() >= Length) {
            return -1;
        }
        for (int i = 0; i < count; ++i) {
            int expected = Free;
            if (slots_[i].state.compare_exchange_strong(expected, Filling)) {
                std::memcpy(slots_[i].path, path.c_str(), (path.size() + 1) * sizeof(Char));
                slots_[i].mark = mark;
                slots_[i].state.store(Ready);
                return i;
            }
        }
        return -1;
    }

    void release(int slot) { slots_[slot].state.store(Free); }

    template <typename Remove> void removeReady(Remove remove) {
        for (Slot& slot : slots_) {
            if (slot.state.load() == Ready) {
                remove(slot.path, slot.mark);
            }
        }
    }

  private:
    static constexpr int count = 16;
    enum State : int { Free, Filling, Ready };
    struct Slot {
        std::atomic<int> state{Free};
        Char path[Length];
        SlotMark mark;
    };
    Slot slots_[count];
};

} // namespace dz::platform
