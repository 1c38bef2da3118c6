/*
 * Reads and writes an image's fill amount through a reference that Value looks up on its first
 * call and then keeps, even if no image was found.
 */
#include "toolkit/tweens/TweenFillAmount.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

float TweenFillAmount::Value() {
    if (!cached) {
        cached = true;
        image = GetComponent<engine::Image>();
    }
    engine::Image* target = image.Get();
    return target != nullptr ? target->FillAmount() : 0.0f;
}

void TweenFillAmount::SetValue(const float& amount) {
    // Called only for its lookup; without it, a write that comes before any read would find no
    // image.
    Value();
    if (engine::Image* target = image.Get()) target->SetFillAmount(amount);
}

REGISTER_COMPONENT(TweenFillAmount, "Corvane.Utilities.Tweens.TweenFillAmount") {
    type.Doc("Tweens the fill amount of the object's UI image.")
        .Base<Tween>()
        .Field("from", &TweenFillAmount::from)
        .Field("to", &TweenFillAmount::to);
}

}  // namespace Corvane::Utilities::Tweens
