#pragma once
// Work handed off the main thread: scene files parsed and assets decoded ahead of a load,
// sound decoded behind its clip, large documents freed. Each piece of work gets a thread of
// its own and the caller keeps the future.
//
// The web target has no threads (a page without cross-origin isolation cannot share memory
// with workers), so there the work runs at once, inside the call, and the future is ready
// when it returns: what the main thread would have waited for at the first frame that needs
// it is paid in the frame that asked. Callers need not tell the two apart.

#include <future>
#include <type_traits>
#include <utility>

namespace engine {

// Whether StartWorker runs its work on a thread of its own.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr bool kHasWorkerThreads = false;
#else
inline constexpr bool kHasWorkerThreads = true;
#endif

// Runs `work` off the main thread where the target has threads, else at once; an exception it
// throws is kept in the future either way.
template <class Work>
std::future<std::invoke_result_t<std::decay_t<Work>>> StartWorker(Work&& work) {
    if constexpr (kHasWorkerThreads) {
        return std::async(std::launch::async, std::forward<Work>(work));
    } else {
        std::packaged_task<std::invoke_result_t<std::decay_t<Work>>()> task(std::forward<Work>(work));
        auto done = task.get_future();
        task();
        return done;
    }
}

}  // namespace engine
