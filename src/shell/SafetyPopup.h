#pragma once
// A gate only a grown-up's gesture passes: two fingers swiped downward across the screen
// together. While armed (RecordingSwipes) it follows the two touches and raises
// onDoubleFingerSwipeDown when both moved down further than `verticalThreshold`, each more
// down than sideways. Unarmed it ignores touches.

#include <vector>

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/math/Vector2.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class SafetyPopup : public engine::Component {
    REFLECTED_TYPE(SafetyPopup);

public:
    // Raised when the gesture is recognised.
    engine::EventHook<> onDoubleFingerSwipeDown;
    // Gesture recognition runs only while this is set; the menu arms it once the popup shows.
    bool RecordingSwipes = false;

    bool DetectSwipeOnlyOnRelease() const { return detectSwipeOnlyOnRelease; }
    void SetDetectSwipeOnlyOnRelease(bool onRelease) { detectSwipeOnlyOnRelease = onRelease; }
    float VerticalThreshold() const { return verticalThreshold; }
    void SetVerticalThreshold(float pixels) { verticalThreshold = pixels; }

    void Update() override;

private:
    void Recognise();
    // Raises the hook (and forgets both swipes) when both fingers passed the gesture's tests.
    void TestGesture();
    bool PassesGesture() const;

    bool detectSwipeOnlyOnRelease = true;
    float verticalThreshold = 17.5f;
    // Per finger, its current position (taken at begin and end, and on moves when not only on
    // release) and where it began.
    std::vector<engine::Vector2> fingerDownPosition = std::vector<engine::Vector2>(2);
    std::vector<engine::Vector2> fingerUpPosition = std::vector<engine::Vector2>(2);
};

}  // namespace Corvane::Brambleton
