#include "engine/math/MathUtil.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace engine {

float InverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return Clamp01((value - a) / (b - a));
}

bool Approximately(float a, float b) {
    // Relative near large values, but a fixed floor of a few denormals so zero compares equal only to
    // values that are, for all practical purposes, zero.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), kEpsilon * 8.0f);
}

float Repeat(float t, float length) {
    // The clamp absorbs rounding: a tiny negative t would otherwise wrap to exactly `length` or beyond.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float PingPong(float t, float length) {
    const float wrapped = Repeat(t, length * 2.0f);
    return length - std::fabs(wrapped - length);
}

float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float MoveTowardsAngle(float current, float target, float maxDelta) {
    const float delta = DeltaAngle(current, target);
    if (std::fabs(delta) <= maxDelta) return target;
    return current + Sign(delta) * maxDelta;
}

float LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = t * t * (3.0f - 2.0f * t);
    return to * t + from * (1.0f - t);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    // A critically damped spring, integrated with a cheap polynomial stand-in for exp(-omega * dt)
    // that stays stable for large steps.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);

    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float goal = current - change;

    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = goal + (change + temp) * decay;

    // A step that would carry past the target stops on it instead of springing back from the far side.
    if ((target - current) * (output - target) > 0.0f) {
        output = target;
        velocity = 0.0f;
    }
    return output;
}

int RoundToInt(float value) {
    return static_cast<int>(std::nearbyint(value));
}

int FloorToInt(float value) {
    return static_cast<int>(std::floor(value));
}

int CeilToInt(float value) {
    return static_cast<int>(std::ceil(value));
}

int NextPowerOfTwo(int value) {
    constexpr int kLargest = 1 << 30;
    if (value <= 1) return 1;
    if (value > kLargest) return 0;
    return static_cast<int>(std::bit_ceil(static_cast<unsigned>(value)));
}

bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

}  // namespace engine
