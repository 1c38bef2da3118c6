#pragma once
// Tweens the preferred width of a layout element.

#include "engine/core/Ref.h"
#include "engine/ui/LayoutElement.h"
#include "toolkit/tweens/Tween.h"

namespace Corvane::Utilities::Tweens {

class TweenPreferredWidth : public Tween {
    REFLECTED_TYPE(TweenPreferredWidth);

public:
    float From() const { return from; }
    float To() const { return to; }
    // The authored layout element, else the one on this object (looked up once and kept).
    engine::LayoutElement* LayoutElement();
    // The preferred width; 0 (and no write) without a layout element.
    float Value();
    void SetValue(float width);

protected:
    void OnUpdate(float eased, bool isFinished) override;

private:
    float from = 0;
    float to = 0;
    engine::Ref<engine::LayoutElement> layoutElement;
};

}  // namespace Corvane::Utilities::Tweens
