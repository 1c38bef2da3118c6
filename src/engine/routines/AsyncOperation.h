#pragma once
// An operation that completes in a later frame (a scene load, the XR loader's
// start). Copies share one state; a routine can co_await it.

#include <functional>
#include <memory>
#include <vector>

#include "engine/routines/Routine.h"

namespace engine {

class AsyncOperation {
public:
    AsyncOperation() : state_(std::make_shared<State>()) {}

    bool IsDone() const { return state_->done; }
    // Progress in 0..1.
    float Progress() const { return state_->done ? 1.0f : state_->progress; }
    void SetProgress(float progress) { state_->progress = progress; }
    // Marks it done and runs the completion callbacks, once.
    void Complete();
    // Runs `callback` when it completes (at once when it already has).
    void OnCompleted(std::function<void()> callback);

private:
    struct State {
        bool done = false;
        float progress = 0;
        std::vector<std::function<void()>> completed;
    };

public:
    struct Awaiter {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return false; }
        void await_suspend(Routine::Handle routine) const;
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const noexcept { return Awaiter{state_}; }

private:
    std::shared_ptr<State> state_;
};

}  // namespace engine
