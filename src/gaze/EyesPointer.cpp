/*
 * Compares the object under this frame's ray with the one remembered from earlier frames, so
 * messages go out only when the gaze changes. A move straight from one object to another sends the
 * exit message first, then the enter message.
 */
#include "gaze/EyesPointer.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void EyesPointer::Update() {
    const engine::Transform& t = GetTransform();
    const auto hit = engine::Physics::Raycast(t.Position(), t.Forward(), std::max(0.0f, _maxDistance), _layerMask);
    engine::SceneObject* target = hit && hit->transform ? &hit->transform->GetSceneObject() : nullptr;
    if (target != nullptr) {
        if (target == gazedAtObject.Get()) return;
        Exit();
        // Stored before the message goes out, so a receiver that asks for GazedAtObject already
        // gets the new object.
        gazedAtObject = target;
        target->SendMessage(_onEnterMessage, engine::SendMessageOptions::RequireReceiver);
        return;
    }
    Exit();
}

// Update stops while disabled, so the gazed-at object is told here that the gaze has ended.
void EyesPointer::OnDisable() { Exit(); }

void EyesPointer::Exit() {
    // A destroyed object reads as absent: it gets no message, and the next hit simply enters.
    engine::SceneObject* previous = gazedAtObject.Get();
    // Cleared before sending: if the receiver disables this pointer, the nested Exit finds nothing
    // and sends no second message.
    gazedAtObject = nullptr;
    if (previous != nullptr) previous->SendMessage(_onExitMessage, engine::SendMessageOptions::RequireReceiver);
}

REGISTER_COMPONENT(EyesPointer, "Corvane.Brambleton.EyesPointer") {
    type.Doc("The gaze pointer: casts a ray from the camera each frame and tells what it enters and leaves.")
        .Field("_onEnterMessage", &EyesPointer::_onEnterMessage)
        .Field("_onExitMessage", &EyesPointer::_onExitMessage)
        .Field("_layerMask", &EyesPointer::_layerMask)
        .Field("_maxDistance", &EyesPointer::_maxDistance);
}

}  // namespace Corvane::Brambleton
