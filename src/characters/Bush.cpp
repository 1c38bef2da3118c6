/*
 * Switches a bush between two local scales: the one recorded in Awake and the configured enlarged
 * one.
 */
#include "characters/Bush.h"

#include "engine/core/Transform.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void Bush::Awake() {
    standardScale = GetTransform().LocalScale();
}

void Bush::UpScale() {
    // Sets the scale outright rather than multiplying it, so repeated calls do not grow the bush
    // further.
    GetTransform().SetLocalScale(newScale);
}

void Bush::DownScale() {
    GetTransform().SetLocalScale(standardScale);
}

REGISTER_COMPONENT(Bush, "Corvane.Brambleton.Bush") {
    type.Field("newScale", &Bush::newScale)
        .Operation("UpScale", &Bush::UpScale)
        .Operation("DownScale", &Bush::DownScale);
}

}  // namespace Corvane::Brambleton
