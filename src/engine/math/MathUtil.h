#pragma once
// Scalar helpers shared by the vector, rotation and colour types. Angles are in degrees.

#include <limits>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;
// The smallest positive float (a denormal), not a tolerance.
inline constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// `value` limited to min..max; expects min <= max.
constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : (value > max ? max : value);
}
// `value` limited to min..max; expects min <= max.
constexpr int Clamp(int value, int min, int max) {
    return value < min ? min : (value > max ? max : value);
}
// `value` limited to 0..1.
constexpr float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}
// a + (b - a) * t for any t, so t outside 0..1 extrapolates.
constexpr float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// a + (b - a) * t with t limited to 0..1.
constexpr float Lerp(float a, float b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}
// Where `value` lies between a and b, limited to 0..1; 0 when a equals b.
float InverseLerp(float a, float b, float value);
// Whether a and b differ by less than a millionth of the larger magnitude (or a few denormals near zero).
bool Approximately(float a, float b);

// t wrapped into 0..length (also for negative t).
float Repeat(float t, float length);
// t bounced back and forth between 0 and length.
float PingPong(float t, float length);
// The shortest signed turn from `current` to `target`, in -180..180 degrees.
float DeltaAngle(float current, float target);
// `current` moved towards `target` by at most maxDelta, never past it; a negative maxDelta moves away.
float MoveTowards(float current, float target, float maxDelta);
// Like MoveTowards, but along the shortest way round the circle; reaching the target returns it unchanged.
float MoveTowardsAngle(float current, float target, float maxDelta);
// Interpolates between two angles along the shortest way round, t limited to 0..1.
float LerpAngle(float a, float b, float t);
// Interpolates from `from` to `to` with an ease-in-out curve, t limited to 0..1.
float SmoothStep(float from, float to, float t);
// Eases `current` towards `target` like a critically damped spring that settles in about smoothTime
// seconds, never faster than maxSpeed and never overshooting; `velocity` carries state between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed,
                 float deltaTime);

// 1 for zero and positive values, -1 for negative ones.
constexpr float Sign(float value) {
    return value >= 0.0f ? 1.0f : -1.0f;
}
// Nearest int, halves going to the even neighbour.
int RoundToInt(float value);
// Largest int not above `value`.
int FloorToInt(float value);
// Smallest int not below `value`.
int CeilToInt(float value);
// Smallest power of two not below `value` (1 for values below 1); 0 when no int power of two is that large.
int NextPowerOfTwo(int value);
// Whether `value` is a positive power of two.
bool IsPowerOfTwo(int value);

}  // namespace engine
