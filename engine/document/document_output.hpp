#pragma once

#include "engine/base/outcome.hpp"
#include "engine/document/line_sink.hpp"

#include <cstddef>
#include <functional>

namespace dz {

// How many characters a document takes: about, and at the least. A document
// held whole reserves the one; a file takes room for the other, which it
// never needs to give back.
struct DocumentSize {
    std::size_t about = 0;
    std::size_t atLeast = 0;
};

class DocumentBlocks;

// Where a run's document goes: its lines as they are made, then, after the
// last one, the delivery, which logs what failed.
class DocumentOutput : public LineSink {
  public:
    // Before the first line.
    virtual void expect(const DocumentSize& size) = 0;
    // Writes the blocks after the lines so far: by default stretch by
    // stretch, on the calling thread. An output may make the stretches on
    // threads of its own, as long as their lines come in their order.
    virtual void writeBlocks(const DocumentBlocks& blocks);
    virtual Outcome deliver() = 0;
    // Does the work while the lines so far are taken as near to their place
    // as they go without taking it (out of the buffers, onto the disk), on
    // threads of the output's own; deliver then does what is left. By
    // default the work alone.
    virtual void settleWhile(const std::function<void()>& work) { work(); }
};

// The log line of a destination that a delivery did not write.
inline Text notWrittenLine(TextView path, TextView reason) {
    return u"'  The file " + Text(path) + u" was not written: " + Text(reason);
}

} // namespace dz
