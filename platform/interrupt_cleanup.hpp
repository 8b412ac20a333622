#pragma once

#include "platform/interrupt_slots.hpp"
#include "platform/system_path.hpp"

namespace dz::platform {

// Named temporary files that an ending signal (SIGINT, SIGTERM, SIGHUP) or,
// on Windows, a console control event (Ctrl+C, Ctrl+Break, the console
// closing) removes before the process ends as it would have. The handlers are
// installed with the first file; on POSIX only for the signals the process
// does not ignore. On Windows the files must be open with FILE_SHARE_DELETE.
// From the call on, the ending interrupts (SIGINT, SIGTERM, SIGHUP; on
// Windows the console's Ctrl+C and Ctrl+Break) no longer end the process:
// they are noted, and wake a FileWatch that waits, so that the program ends
// itself with its files in order. A temporary file is then removed by its
// owner, not by the handler; signals the process ignores stay ignored.
void catchInterrupts();
bool interruptCaught();

class InterruptCleanup {
  public:
    // Installs the handlers, ahead of the first file, so that they are in
    // place from the instant a file has a name.
    static void prepare();
    // Registers the path; false when every slot is taken (the file is then
    // left to its owner alone). A path registered before its file is given
    // the name carries the mark of that file (POSIX: its device and inode),
    // so that the handler removes no other file that has the name.
    bool add(const SystemPath& path, SlotMark mark = {});
    void remove();
    ~InterruptCleanup() { remove(); }

  private:
    int slot_ = -1;
};

// The table of paths that the handlers remove, one for each system (posix/
// and win32/): a slot claimed for the path, or -1 when every slot is taken;
// a slot released.
int claimInterruptSlot(const SystemPath& path, SlotMark mark);
void releaseInterruptSlot(int slot);

} // namespace dz::platform
