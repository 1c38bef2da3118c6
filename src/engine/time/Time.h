#pragma once
// Frame time. Game time is real time scaled by the time scale; the engine
// advances both once per frame, at the start of the frame.

#include <cstdint>

namespace engine {

class Time {
public:
    // Clock times are sums of frame deltas and carry their rounding: a time counts as reached
    // when it is within this of the clock. Schedulers and sample counts all use it.
    static constexpr double kTolerance = 1e-7;
    // Whole samples at `frequency` Hz in `seconds`, rounding down but within the tolerance.
    static std::int64_t SamplesIn(double seconds, int frequency);

    // Scaled delta of the current frame, in seconds.
    static float DeltaTime();
    // Unscaled delta of the current frame, in seconds.
    static float UnscaledDeltaTime();
    // Scaled time since the engine started, in seconds.
    static float GameTime();
    // The same, in double precision; the schedulers compare against this.
    static double GameTimeExact();
    // Unscaled time since the engine started, in seconds.
    static float RealTime();
    static double RealTimeExact();
    // Scale applied to real time to give game time; 0 freezes game time.
    static float TimeScale();
    // Sets the time scale; negative values are clamped to 0.
    static void SetTimeScale(float scale);
    // Number of frames started so far (the first frame is 1).
    static std::int64_t FrameCount();
    // Interval of the fixed physics step, in seconds (1/50 by default).
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);

    // Advances to the next frame; only the engine calls this.
    static void BeginFrame(double realDelta);
    // Back to time zero, frame zero, scale one; the engine calls this when it starts.
    static void Reset();
};

}  // namespace engine
