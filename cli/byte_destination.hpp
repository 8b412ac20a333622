#pragma once

#include "engine/base/outcome.hpp"

#include <cstddef>
#include <string_view>

namespace dz {

// Where the command line's document goes as bytes: a file it replaces (the
// destination, or the program the blocks are spliced into) or standard
// output.
class ByteDestination {
  public:
    virtual ~ByteDestination() = default;
    virtual void write(std::string_view bytes) = 0;
    // After the last bytes: whether all of them reached their place.
    virtual Outcome finish() = 0;
    // Room for about size bytes, and the bytes so far onto the disk ahead of
    // finish: only a file the document goes to whole does either.
    virtual void reserve(std::size_t) {}
    virtual void settle() {}
};

} // namespace dz
