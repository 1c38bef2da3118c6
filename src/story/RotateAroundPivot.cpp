/*
 * Turns the object about the vertical line through the pivot's present position on each Update;
 * without a pivot it stays where it is.
 */
#include "story/RotateAroundPivot.h"

#include "engine/core/Transform.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"

namespace Corvane::Brambleton {

void RotateAroundPivot::Update() {
    if (const engine::Transform* center = pivot.Get()) {
        // Scaled by frame time to be independent of the frame rate: at speed 4, a 0.05 second
        // frame turns it 0.2 degrees.
        GetTransform().RotateAround(center->Position(), engine::Vector3::Up,
                                    rotationSpeed * engine::Time::DeltaTime());
    }
}

REGISTER_COMPONENT(RotateAroundPivot, "Corvane.Brambleton.RotateAroundPivot") {
    type.Field("pivot", &RotateAroundPivot::pivot).Field("rotationSpeed", &RotateAroundPivot::rotationSpeed);
}

}  // namespace Corvane::Brambleton
