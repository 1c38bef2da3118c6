/*
 * Measures the wall time and main-thread CPU time of each frame and notes which scenes loaded in
 * it. OnStarted subscribes to scene loads, OnFrameStarting starts the clocks and OnFrame stops
 * them and stores the record, so the two frame calls have to come in pairs on one thread.
 * SceneChanges and Write work from the stored records afterwards.
 */
#include "engine/backends/headless/FrameTimes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

#include "engine/Engine.h"
#include "engine/scenes/SceneManager.h"
#include "engine/time/Time.h"

namespace engine {

namespace {

// The clock belongs to the calling thread, so only differences between two readings on the same
// thread mean anything. 2 s and 500000000 ns give 2500 ms.
double ThreadCpuMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

}  // namespace

bool FrameTimes::OnStarted(Engine& engine, std::string& error) {
    SceneManager* scenes = engine.GetModule<SceneManager>();
    if (scenes == nullptr) {
        error = "the frame times need the run's scene manager";
        return false;
    }
    // The handler holds `this`, so the recorder has to stay alive and in place for as long as the
    // scene manager can raise the event.
    scenes->sceneLoaded += [this](Scene& scene, LoadSceneMode) { loadedThisFrame_.push_back(scene.Name()); };
    return true;
}

void FrameTimes::OnFrameStarting(std::int64_t /*frame*/, double time) {
    if (realTime_) {
        // No frame is stored until the first OnFrame, so an empty list marks the first frame,
        // which sets the origin for pacing.
        if (frames_.empty()) {
            firstStarted_ = std::chrono::steady_clock::now();
            firstTime_ = time;
        }
        // The deadline counts from the first frame, not the previous one, so delays do not add up.
        // With a first time of 0.1, a frame at 0.5 starts at least 0.4 s after the first; a
        // deadline already past does not wait.
        std::this_thread::sleep_until(firstStarted_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(time - firstTime_)));
    }
    // The clocks start after the sleep, so waiting is not counted as frame time.
    started_ = std::chrono::steady_clock::now();
    cpuStarted_ = ThreadCpuMilliseconds();
}

void FrameTimes::OnFrame(std::int64_t frameCount, double /*time*/) {
    // Read before the bookkeeping below, which would otherwise count towards the frame.
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - started_;
    Frame frame;
    frame.frame = frameCount;
    frame.time = Time::RealTimeExact();
    frame.milliseconds = took.count();
    frame.cpuMilliseconds = ThreadCpuMilliseconds() - cpuStarted_;
    // Several loads in one frame share one record, their names joined by spaces.
    for (std::string& name : loadedThisFrame_) {
        if (!frame.loaded.empty()) frame.loaded += ' ';
        frame.loaded += name;
    }
    loadedThisFrame_.clear();
    frames_.push_back(std::move(frame));
}

std::vector<FrameTimes::SceneChange> FrameTimes::SceneChanges() const {
    std::vector<SceneChange> changes;
    for (const Frame& load : frames_) {
        if (load.loaded.empty()) continue;
        SceneChange change;
        change.scene = load.loaded;
        change.loadFrame = load.frame;
        change.loadTime = load.time;
        change.longestFrame = load.frame;
        // A load at 5.0 s takes in frames from 4.0 to 6.0 s, both ends included. Loads close
        // together can therefore share frames, and the same slow frame can be the longest of both.
        for (const Frame& f : frames_) {
            if (f.time < load.time - kChangeWindowSeconds || f.time > load.time + kChangeWindowSeconds) continue;
            // The strict comparison keeps the earliest frame when two are equally long.
            if (f.milliseconds > change.longestMilliseconds) {
                change.longestMilliseconds = f.milliseconds;
                change.longestFrame = f.frame;
            }
            change.mostCpuMilliseconds = std::max(change.mostCpuMilliseconds, f.cpuMilliseconds);
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

bool FrameTimes::Write(const std::filesystem::path& file, std::string& error) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot write the frame times to '" + file.string() + "'";
        return false;
    }
    out << "frame,time_s,ms,cpu_ms,loaded\n";
    char line[128];
    for (const Frame& f : frames_) {
        std::snprintf(line, sizeof line, "%lld,%.6f,%.4f,%.4f,", static_cast<long long>(f.frame), f.time,
                      f.milliseconds, f.cpuMilliseconds);
        // The scene names bypass the fixed buffer because their length has no bound.
        out << line << f.loaded << '\n';
    }
    // Flushing first brings errors of the buffered writes into the stream's state before it is
    // tested.
    out.flush();
    if (!out) {
        error = "the frame times could not be written completely to '" + file.string() + "'";
        return false;
    }
    return true;
}

}  // namespace engine
