#pragma once

// Wine's file dialogs copy the chosen path into a buffer of MAX_PATH
// characters of their own, which a longer path overruns: the process dies.
// While a guard lives, under Wine, the file dialogs that the thread opens end
// as cancelled instead when a path of MAX_PATH characters or more is chosen.
// Elsewhere the guard does nothing.

#include <windows.h>

namespace dz::platform {

class DialogPathGuard {
  public:
    DialogPathGuard();
    DialogPathGuard(const DialogPathGuard&) = delete;
    DialogPathGuard& operator=(const DialogPathGuard&) = delete;
    ~DialogPathGuard();

  private:
    HHOOK hook_ = nullptr;
};

} // namespace dz::platform
