#pragma once
// Watches a scenario run from outside without changing it: told once the engine is set up
// (before the first frame), after every frame (once its expectations were checked) and at the
// end. Pictures and films of a run hook in here; the run's frames and results stay the same.

#include <cstdint>
#include <string>

namespace engine {

class Engine;

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The engine is set up and the start scene requested; false with `error` stops the run
    // before its first frame (it exits as a run that could not start).
    virtual bool OnStarted(Engine& engine, std::string& error) {
        (void)engine;
        (void)error;
        return true;
    }
    // Frame `frame` ran; `time` is its real time in seconds.
    virtual void OnFrame(std::int64_t frame, double time) {
        (void)frame;
        (void)time;
    }
    // The run is over; `passed` tells whether every expectation held.
    virtual void OnEnded(bool passed) { (void)passed; }
};

}  // namespace engine
