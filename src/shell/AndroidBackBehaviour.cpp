#include "shell/AndroidBackBehaviour.h"

#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Button.h"
#include "shell/BackKey.h"

namespace Corvane::Utilities {

void AndroidBackBehaviour::Awake() {
    _target = GetComponent<engine::Button>();
}

void AndroidBackBehaviour::Update() {
    engine::Button* target = _target.Get();
    // The button's own switch only: a panel above it that takes no input is the button's to judge.
    if (target == nullptr || !target->Enabled() || !target->Interactable()) return;
    if (!engine::Input::GetKeyDown(engine::KeyCode::Escape)) return;
    if (engine::Device::GetPlatform() != engine::Platform::Android) return;
    BackKey::Submit(*target);
}

REGISTER_COMPONENT(AndroidBackBehaviour, "Corvane.Utilities.AndroidBackBehaviour") {
    type.Doc("Presses the button on its object when Android's back key goes down (Android only).");
}

}  // namespace Corvane::Utilities
