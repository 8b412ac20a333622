#pragma once

#include "cli/encoded_document.hpp"
#include "engine/block_emission.hpp"

#include <functional>

namespace dz {

// Makes the blocks' stretches on several threads at once, each into an
// encoded stretch of its own, and gives them to add on the calling
// thread in their order, as they are made. At most a few more stretches than
// threads are held at a time. A failure of add or of a stretch stops the
// making and is thrown again once every thread has ended. Returns false,
// having made nothing, for blocks of one stretch or where the system gives
// no thread.
bool makeBlocksOnThreads(const DocumentBlocks& blocks,
                         const std::function<void(EncodedStretch&)>& add);

} // namespace dz
