#pragma once
// Interpolates numbers, vectors and rotations along authored curves.

#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

class Interpolator : public engine::Component {
    REFLECTED_TYPE(Interpolator);

public:
    engine::AnimationCurve& Curve() { return curve; }
    std::vector<engine::AnimationCurve>& ExtraCurves() { return extraCurves; }

    // The curve's value at t limited to 0..1; t itself without a curve or for a t that is no number.
    float GetCurveValue(float t) const;
    // The same on extra curve `index` (1 is the first); other indices use the main curve.
    float GetCurveValue(float t, int index) const;
    float Interpolate(float a, float b, float t) const;
    engine::Vector3 Interpolate(const engine::Vector3& a, const engine::Vector3& b, float t) const;
    engine::Quaternion Interpolate(const engine::Quaternion& a, const engine::Quaternion& b, float t) const;

private:
    static float Evaluate(const engine::AnimationCurve& curve, float t);

    engine::AnimationCurve curve;
    std::vector<engine::AnimationCurve> extraCurves;
};

}  // namespace Corvane::Utilities
