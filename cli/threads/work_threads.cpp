#include "cli/threads/work_threads.hpp"

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace dz {

unsigned workThreads() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

bool runTogether(std::size_t count, const std::function<void(std::size_t)>& task) {
    std::mutex mutex;
    std::exception_ptr error;
    auto guarded = [&](std::size_t index) {
        try {
            task(index);
        } catch (...) {
            std::lock_guard lock(mutex);
            if (!error) {
                error = std::current_exception();
            }
        }
    };
    std::vector<std::thread> threads;
    std::size_t started = 1;
    for (; started < count; ++started) {
        try {
            threads.emplace_back(guarded, started);
        } catch (const std::system_error&) {
            break;
        } catch (const std::bad_alloc&) {
            break; // the threads started must still be joined
        }
    }
    if (count > 1 && threads.empty()) {
        return false;
    }
    guarded(0);
    for (std::size_t index = started; index < count; ++index) {
        guarded(index);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return true;
}

} // namespace dz
