// Large blocks on transparent huge pages. Converting a big code section
// builds a document of tens of megabytes; faulting that in 4 KiB pages costs
// the kernel more time than building the text. Linked into the command-line
// converter only; memory still comes from malloc, so free releases it.

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;
constexpr std::size_t largeBlock = std::size_t{16} << 20;

void* allocate(std::size_t size) {
    if (size < largeBlock) {
        return std::malloc(size == 0 ? 1 : size);
    }
    std::size_t rounded = (size + hugePage - 1) / hugePage * hugePage;
    void* block = std::aligned_alloc(hugePage, rounded);
    if (block != nullptr) {
        madvise(block, rounded, MADV_HUGEPAGE); // advice only: a refusal changes nothing
    }
    return block;
}

} // namespace

void* operator new(std::size_t size) {
    void* block = allocate(size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
