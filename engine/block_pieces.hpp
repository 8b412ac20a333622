#pragma once

#include "engine/block_emission.hpp"

namespace dz {

// Writes the blocks into the output as emitBlocks does, the same lines in the
// same order; where the output takes pieces and the code is large, its
// stretches are made on several threads at once and added in their order.
// At most a few more pieces than threads are held at a time.
void emitBlocksInPieces(const BlockSettings& settings, const FunctionTable& functions,
                        const CodeWords& code, DocumentOutput& output,
                        std::uint64_t stretchWords = blockStretchWords);

} // namespace dz
