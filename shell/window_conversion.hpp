#pragma once

#include "engine/base/block_keyword.hpp"
#include "engine/base/conversion_mode.hpp"
#include "engine/conversion_run.hpp"
#include "engine/file_selection.hpp"
#include "shell/window_ports.hpp"

namespace dz::shell {

// The window's conversion through the engine's entry: the input read through
// its port, the document held whole, then the destination file and the
// clipboard. Returns at once, with success, when no input is selected. The
// findings in the wording given, for the log after the run's lines.
RunReport convertInWindow(ConversionMode mode, BlockKeyword keyword, const FileSelection& selection,
                          WindowPorts& ports, FindingWording wording = commandLineWording);

} // namespace dz::shell
