/*
 * Blends a layout element's preferred width between two authored numbers. Each update goes through
 * SetValue, which finds its element with LayoutElement().
 */
#include "toolkit/tweens/TweenPreferredWidth.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

engine::LayoutElement* TweenPreferredWidth::LayoutElement() {
    // The reference itself is the test, so an authored element is not replaced by the object's
    // own.
    if (layoutElement.IsAbsent()) layoutElement = GetComponent<engine::LayoutElement>();
    return layoutElement.Get();
}

float TweenPreferredWidth::Value() {
    engine::LayoutElement* element = LayoutElement();
    return element != nullptr ? element->PreferredWidth() : 0.0f;
}

void TweenPreferredWidth::SetValue(float width) {
    if (engine::LayoutElement* element = LayoutElement()) element->SetPreferredWidth(width);
}

// The blend is not clamped: from 100 to 200, an eased value of 1.1 gives -10 + 220 = 210.
void TweenPreferredWidth::OnUpdate(float eased, bool /*isFinished*/) { SetValue(from * (1 - eased) + to * eased); }

REGISTER_COMPONENT(TweenPreferredWidth, "Corvane.Utilities.Tweens.TweenPreferredWidth") {
    type.Doc("Tweens the preferred width of a layout element.")
        .Base<Tween>()
        .Field("from", &TweenPreferredWidth::from)
        .Field("to", &TweenPreferredWidth::to)
        .Field("layoutElement", &TweenPreferredWidth::layoutElement);
}

}  // namespace Corvane::Utilities::Tweens
