/*
 * Maps t through a curve and uses the result as the blend weight between two values. All lookups
 * end in Evaluate, which picks between the curve's limited value and t itself.
 */
#include "toolkit/core/Interpolator.h"

#include <cmath>

#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

float Interpolator::Evaluate(const engine::AnimationCurve& c, float t) {
    // This path returns t unlimited, so a curve without keys acts as a straight line.
    if (c.KeyCount() == 0 || !std::isfinite(t)) return t;
    return engine::Clamp01(c.Evaluate(t));
}

float Interpolator::GetCurveValue(float t) const {
    return Evaluate(curve, t);
}

float Interpolator::GetCurveValue(float t, int index) const {
    // Indices count from 1: with two extra curves, 2 reads extraCurves[1], while 0 and 3 fall back
    // to the main curve.
    if (index >= 1 && index <= static_cast<int>(extraCurves.size())) {
        return Evaluate(extraCurves[static_cast<std::size_t>(index - 1)], t);
    }
    return GetCurveValue(t);
}

float Interpolator::Interpolate(float a, float b, float t) const {
    // The second clamp matters for a curve without keys, where t = 1.5 comes back as 1.5 but must
    // stop at b. With a = 10, b = 20 and a curve value of 0.25 the result is 12.5.
    return a + (b - a) * engine::Clamp01(GetCurveValue(t));
}

engine::Vector3 Interpolator::Interpolate(const engine::Vector3& a, const engine::Vector3& b, float t) const {
    return a + (b - a) * engine::Clamp01(GetCurveValue(t));
}

engine::Quaternion Interpolator::Interpolate(const engine::Quaternion& a, const engine::Quaternion& b,
                                             float t) const {
    return engine::Quaternion::Slerp(a, b, GetCurveValue(t));
}

REGISTER_COMPONENT(Interpolator, "Corvane.Utilities.Interpolator") {
    type.Doc("Interpolates values along an authored curve (and extra curves).")
        .Field("curve", &Interpolator::curve)
        .Field("extraCurves", &Interpolator::extraCurves);
}

}  // namespace Corvane::Utilities
