#pragma once

#include "engine/base/text.hpp"

#include <windows.h>

#include <shellapi.h>

#include <vector>

namespace dz::shell {

// The paths of the files dropped onto a window (WM_DROPFILES), in their
// order.
std::vector<Text> droppedPaths(HDROP drop);

} // namespace dz::shell
