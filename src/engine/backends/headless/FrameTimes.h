#pragma once
// How long every frame of a headless run took on the main thread, with the frames in
// which a scene finished loading marked: `brambleton run --frame-times FILE` and the
// story frame benchmark. Scene changes are where a headset shows a judder, so the
// recorder also reports the longest frame around each one. It watches the run as its
// RunObserver (RunOptions::observer).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backends/headless/RunObserver.h"

namespace engine {

class FrameTimes final : public RunObserver {
public:
    // A scene change spans the frames this close (in run time) to the frame its scene loaded
    // in: the end of the fade to black before it, the start of the new scene after it.
    static constexpr double kChangeWindowSeconds = 1.0;

    struct Frame {
        std::int64_t frame = 0;
        double time = 0;             // run time at the end of the frame, in seconds
        double milliseconds = 0;     // wall time the frame took
        double cpuMilliseconds = 0;  // the main thread's own CPU time in it
        std::string loaded;          // the scene that finished loading in it, if any
    };
    struct SceneChange {
        std::string scene;
        std::int64_t loadFrame = 0;
        double loadTime = 0;
        double longestMilliseconds = 0;  // the longest frame of the change
        std::int64_t longestFrame = 0;
        // The most main-thread CPU time a frame of the change took: the frame's own work, which a
        // machine busy with other programs does not inflate.
        double mostCpuMilliseconds = 0;
    };

    // With `realTime` every frame starts no sooner than its time in the run, as a device's
    // display paces them, so workers (scene parsing, clip decoding) get the wall time they
    // would get there. Without, frames follow each other at once, and a frame that needs a
    // worker's result waits for it.
    explicit FrameTimes(bool realTime = false) : realTime_(realTime) {}

    // Marks the frames in which the run's scene manager finishes a load.
    bool OnStarted(Engine& engine, std::string& error) override;
    // Paces the frame (with `realTime`) and starts its clocks.
    void OnFrameStarting(std::int64_t frame, double time) override;
    // Records how long the frame took.
    void OnFrame(std::int64_t frame, double time) override;

    const std::vector<Frame>& Frames() const { return frames_; }
    // Every scene load of the run, in order, with its longest frame.
    std::vector<SceneChange> SceneChanges() const;
    // Writes the frames as CSV ("frame,time_s,ms,cpu_ms,loaded"); false with `error`.
    bool Write(const std::filesystem::path& file, std::string& error) const;

private:
    bool realTime_ = false;
    // When the first frame started, in wall time and in run time: frames are paced from it.
    std::chrono::steady_clock::time_point firstStarted_{};
    double firstTime_ = 0;
    std::chrono::steady_clock::time_point started_{};  // the frame under way
    double cpuStarted_ = 0;
    std::vector<Frame> frames_;
    std::vector<std::string> loadedThisFrame_;
};

}  // namespace engine
