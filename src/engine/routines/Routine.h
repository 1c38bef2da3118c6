#pragma once
// Stepped routines: C++20 coroutines that run across frames.
//
//   engine::Routine Blink() {
//       while (true) {
//           co_await engine::Seconds(2.0f);      // game time
//           Close();
//           co_await engine::NextFrame();
//           Open();
//       }
//   }
//   handle = StartRoutine(Blink());
//
// A routine runs its first step inside StartRoutine, up to its first wait. It
// belongs to the component that started it and ends with it (disable, destroy) or
// through its handle. A stopped routine never runs again and its locals are
// destroyed at once (after its current step, when it stops itself).
//
// When each wait resumes (frame steps as in Engine::Step):
//   NextFrame()    step 7 of the next frame.
//   EndOfFrame()   step 11 of this frame; of the next one when begun in or after step 11.
//   Seconds(s)     step 7 of the first later frame whose game time is at least T + s,
//                  T being the game time when the wait began. Time scale 0 freezes it.
//   RealSeconds(s) the same against unscaled real time.
//   Until(p)       step 7 of the first later frame in which p() is true (tested once a frame).
//   an AsyncOperation   step 7 of the first later frame in which it is done.
//   another Routine     started at once as part of this one (stopping this one stops it);
//                       this one continues as soon as it ends, without suspending when it
//                       ends in its first step.
//   a RoutineHandle     continues as soon as that routine ends (at once when it already has).
// Waits of zero or negative length still suspend to the next resumption of their kind.

#include "engine/routines/Coroutine.h"
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace engine {

class RoutineScheduler;
class Component;

// The result of a routine function; hand it to StartRoutine or co_await it.
class [[nodiscard]] Routine {
public:
    struct promise_type {
        std::uint32_t slot = 0;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Awaiting a routine runs it as part of the awaiting one.
    struct ChildAwaiter {
        Handle child;
        bool await_ready() const noexcept { return !child; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && noexcept {
        Handle h = handle_;
        handle_ = {};
        return ChildAwaiter{h};
    }

private:
    friend class RoutineScheduler;
    explicit Routine(Handle handle) : handle_(handle) {}
    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }
    Handle handle_;
};

// Identifies a started routine; empty once it has ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    // Whether the routine is still running (not finished, not stopped).
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    friend bool operator==(const RoutineHandle&, const RoutineHandle&) = default;

    struct Awaiter {
        std::uint32_t slot;
        std::uint32_t generation;
        bool await_ready() const noexcept;
        void await_suspend(Routine::Handle waiter) const;
        void await_resume() const noexcept {}
    };
    // Waits until the routine has ended.
    Awaiter operator co_await() const noexcept { return Awaiter{slot_, generation_}; }

private:
    friend class RoutineScheduler;
    RoutineHandle(std::uint32_t slot, std::uint32_t generation) : slot_(slot), generation_(generation) {}
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

struct Seconds {
    explicit Seconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

struct RealSeconds {
    explicit RealSeconds(double s) : seconds(s) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine) const;
    void await_resume() const noexcept {}
};

struct Until {
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle routine);
    void await_resume() const noexcept {}
};

}  // namespace engine
