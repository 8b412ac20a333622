/*
 * Reads an input whole through an InputSource: the first bytes, which the check may refuse, then
 * the rest up to the reported size, then chunks until one adds nothing. A source that offers a
 * mapping ends the read right after the check. Failures, running out of memory included, come back
 * as the outcome of a fresh input, without the bytes read so far.
 */
#include "platform/input_source.hpp"

#include <new>

namespace dz::platform {

namespace {

constexpr std::size_t pipeChunk = 1 << 16;

} // namespace

InputBytes failedInput(Text reason) {
    InputBytes input;
    input.outcome = Outcome::failure(std::move(reason));
    return input;
}

InputBytes readAll(InputSource& source, const FirstBytesCheck& check) {
    InputBytes input;
    std::vector<std::uint8_t>& bytes = input.held;
    try {
        if (Outcome read = source.append(bytes, check.length); !read.ok()) {
            return failedInput(read.reason());
        }
        if (check.problem) {
            if (std::optional<Text> problem = check.problem(bytes)) {
                return failedInput(*problem);
            }
        }
        if (std::optional<InputBytes> mapped = source.mapped()) {
            return std::move(*mapped);
        }
        std::uint64_t reported = source.reportedSize();
        // Subtracting on this side keeps the sum in the reserve below from overflowing; the throw
        // shares the catch with real allocation failures.
        if (reported > bytes.max_size() - pipeChunk) {
            throw std::bad_alloc();
        }
        // Room for the last look past the reported end too, which would
        // otherwise double the capacity and copy the whole input.
        bytes.reserve(static_cast<std::size_t>(reported) + pipeChunk);
        preferLargePages(bytes.data() + bytes.size(), bytes.capacity() - bytes.size());
        if (reported > bytes.size()) {
            if (Outcome read = source.append(bytes, reported - bytes.size()); !read.ok()) {
                return failedInput(read.reason());
            }
        }
        // Only an append that adds nothing marks the end: a pipe of 100000 bytes, with
        // check.length 0, comes as 65536, 34464 and 0.
        std::size_t before = 0;
        do {
            before = bytes.size();
            if (Outcome read = source.append(bytes, pipeChunk); !read.ok()) {
                return failedInput(read.reason());
            }
        } while (bytes.size() > before);
    } catch (const std::bad_alloc&) {
        return failedInput(u"not enough memory to read the file");
    }
    return input;
}

} // namespace dz::platform
