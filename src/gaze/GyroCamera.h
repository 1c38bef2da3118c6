#pragma once
// Turns the view with the phone held in the hand: follows the device's orientation, with
// the heading the phone had when the story started taken as straight ahead, so the child
// sees the scene's front whichever way they were facing.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Quaternion.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class GyroCamera : public engine::Component {
    REFLECTED_TYPE(GyroCamera);

public:
    // Heading (0..360) of the device when the gyroscope was initialised; one for the whole app.
    static float initialYAngle;
    // Whether that heading has been taken; the menu clears it so each story start takes a new one.
    static bool gyroInitialized;

    // Whether the device has a gyroscope.
    static bool HasGyroscope();
    // The device rotation in engine coordinates (initialising the gyroscope on first use); identity without one.
    static engine::Quaternion Rotation();
    // The device rotation with its heading measured from the heading at initialisation.
    static engine::Quaternion HeadingCorrectedTarget();

    void Start() override;
    void Update() override;

private:
    static engine::Quaternion GyroscopeRotation();
    static void InitGyro();

    engine::Ref<engine::Transform> transformToMove;
};

}  // namespace Corvane::Brambleton
