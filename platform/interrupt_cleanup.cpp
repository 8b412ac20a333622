/*
 * Holds at most one slot per object: add gives up the old one before claiming, and remove may be
 * repeated.
 */
#include "platform/interrupt_cleanup.hpp"

namespace dz::platform {

bool InterruptCleanup::add(const SystemPath& path, SlotMark mark) {
    remove();
    prepare();
    slot_ = claimInterruptSlot(path, mark);
    return slot_ >= 0;
}

void InterruptCleanup::remove() {
    if (slot_ >= 0) {
        releaseInterruptSlot(slot_);
        slot_ = -1;
    }
}

} // namespace dz::platform
