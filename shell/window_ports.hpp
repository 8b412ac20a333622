#pragma once

// What the window's conversion takes from the world beyond the run's own
// ports: the input read by path, the destination file, the clipboard and the
// check that two paths name one file. The command line reaches its files in
// its own way.

#include "engine/base/outcome.hpp"
#include "engine/base/text.hpp"
#include "engine/input_bytes.hpp"
#include "engine/run_ports.hpp"

namespace dz::shell {

class InputFiles {
  public:
    virtual ~InputFiles() = default;
    virtual InputBytes readInput(const Text& path) = 0;
};

// Replaces the file at path with the document as 8-bit text; a failed write
// leaves the old file as it was.
class Destination {
  public:
    virtual ~Destination() = default;
    virtual Outcome replaceWith(const Text& path, TextView document) = 0;
};

class Clipboard {
  public:
    virtual ~Clipboard() = default;
    virtual bool putText(TextView document) = 0;
};

// Tells whether two paths name one file (the same device and file number), so
// that a run never writes over its own input.
class FileIdentity {
  public:
    virtual ~FileIdentity() = default;
    virtual bool sameFile(const Text& first, const Text& second) = 0;
};

struct WindowPorts {
    InputFiles& input;
    Destination& destination;
    Clipboard* clipboard; // none: the document stays off the clipboard
    Clock& clock;
    LogView& log;
    FileIdentity* identity = nullptr; // none: paths are not compared
};

} // namespace dz::shell
