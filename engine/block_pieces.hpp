#pragma once

#include "engine/block_emission.hpp"

namespace dz {

// A stretch of 32 Ki words (128 KiB of code) makes about 340 KB of text.
// Stretches half as long made twice the pieces, each handed from thread to
// thread and written on its own: the 4 MiB program's blocks took 0.8 ms
// longer, the 17 MiB program's 5 ms.
inline constexpr std::uint64_t pieceStretchWords = std::uint64_t{1} << 15;

// Writes the blocks into the output as emitBlocks does, the same lines in the
// same order; where the output takes pieces and the code is large, its
// stretches are made on several threads at once and added in their order.
// At most a few more pieces than threads are held at a time.
void emitBlocksInPieces(const BlockSettings& settings, const FunctionTable& functions,
                        const CodeWords& code, DocumentOutput& output,
                        std::uint64_t stretchWords = pieceStretchWords);

} // namespace dz
