#pragma once

#include "engine/document/document_text.hpp"
#include "shell/window_ports.hpp"

#include <functional>

namespace dz::shell {

// The window's way out: the document held whole, then the destination (when
// a path is given) replaced with it and the clipboard (when there is one)
// filled. A failure of either is logged; the file's comes first. Given the
// input's check (see InputBytes), a document made while another program
// changed the input goes nowhere.
DocumentText wholeDocument(LogView& log, Text outputPath, Destination& destination,
                           Clipboard* clipboard, std::function<bool()> inputUnchanged = {});

} // namespace dz::shell
