#pragma once
// Watches a scenario run from outside without changing it: told once the engine is set up
// (before the first frame), around every frame (after its inputs, before its expectations)
// and at the end. Pictures, films and frame timings of a run hook in here; the run's frames
// and results stay the same.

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
    // Frame `frame` is about to run, its inputs given; `time` is its real time in seconds.
    virtual void OnFrameStarting(std::int64_t frame, double time) {
        (void)frame;
        (void)time;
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
