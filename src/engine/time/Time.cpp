/*
 * Keeps one clock for the whole program behind static functions. BeginFrame moves it on once per
 * frame and the getters read back what it stored, so DeltaTime and GameTime agree with each other
 * throughout a frame. Sums are kept in double and narrowed to float only on the way out.
 */
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

struct Clock {
    double gameTime = 0;
    double realTime = 0;
    double delta = 0;
    double unscaledDelta = 0;
    float scale = 1;
    float fixedDelta = 1.0f / 50.0f;
    std::int64_t frame = 0;
};

Clock& TheClock() {
    static Clock clock;
    return clock;
}

}  // namespace

float Time::DeltaTime() { return static_cast<float>(TheClock().delta); }
float Time::UnscaledDeltaTime() { return static_cast<float>(TheClock().unscaledDelta); }
float Time::GameTime() { return static_cast<float>(TheClock().gameTime); }
double Time::GameTimeExact() { return TheClock().gameTime; }
float Time::RealTime() { return static_cast<float>(TheClock().realTime); }
double Time::RealTimeExact() { return TheClock().realTime; }

std::int64_t Time::SamplesIn(double seconds, int frequency) {
    // The tolerance keeps a sum that rounded low from losing a sample: 0.99999999 s at 100 Hz
    // gives floor(100.000009) = 100, not 99.
    return static_cast<std::int64_t>(std::floor((seconds + kTolerance) * frequency));
}
float Time::TimeScale() { return TheClock().scale; }
void Time::SetTimeScale(float scale) { TheClock().scale = std::max(0.0f, scale); }
std::int64_t Time::FrameCount() { return TheClock().frame; }
float Time::FixedDeltaTime() { return TheClock().fixedDelta; }
void Time::SetFixedDeltaTime(float seconds) { TheClock().fixedDelta = std::max(1e-4f, seconds); }

void Time::BeginFrame(double realDelta) {
    Clock& clock = TheClock();
    realDelta = std::max(0.0, realDelta);
    clock.unscaledDelta = realDelta;
    // The scale is read here, so a SetTimeScale in mid-frame first shows in the next frame's
    // delta.
    clock.delta = realDelta * clock.scale;
    clock.realTime += realDelta;
    clock.gameTime += clock.delta;
    ++clock.frame;
}

void Time::Reset() { TheClock() = Clock{}; }

}  // namespace engine
