/*
 * Answers the static input queries of game code by passing them to the input module of the current
 * engine. Nothing is cached here: the module is looked up again whenever a value is read or set,
 * so the answers follow whichever engine is current. Without a module, reads fall back to neutral
 * values such as false, zero or an empty string.
 */
#include "engine/input/Input.h"

#include "engine/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Gives null both when no engine is current and when that engine has no input module, so callers
// need a single test.
InputModule* Inputs() {
    return Engine::HasCurrent() ? Engine::Current().GetModule<InputModule>() : nullptr;
}

}  // namespace

bool Gyroscope::Enabled() const {
    const InputModule* m = Inputs();
    return m != nullptr && m->GyroEnabled();
}
void Gyroscope::SetEnabled(bool enabled) {
    if (InputModule* m = Inputs()) m->SetGyroEnabled(enabled);
}
Quaternion Gyroscope::Attitude() const {
    const InputModule* m = Inputs();
    // Identity turns nothing, so code that multiplies by the attitude keeps its view unchanged.
    return m != nullptr ? m->GyroAttitude() : Quaternion::Identity;
}
Vector3 Gyroscope::RotationRateUnbiased() const {
    const InputModule* m = Inputs();
    return m != nullptr ? m->GyroRotationRateUnbiased() : Vector3::Zero;
}
Vector3 Gyroscope::Gravity() const {
    const InputModule* m = Inputs();
    return m != nullptr ? m->GyroGravity() : Vector3::Zero;
}

bool Input::GetKeyDown(KeyCode key) {
    const InputModule* m = Inputs();
    return m != nullptr && m->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    const InputModule* m = Inputs();
    return m != nullptr && m->GetKeyUp(key);
}
bool Input::GetKey(KeyCode key) {
    const InputModule* m = Inputs();
    return m != nullptr && m->GetKey(key);
}
std::string Input::InputString() {
    const InputModule* m = Inputs();
    return m != nullptr ? m->InputString() : std::string();
}

float Input::GetAxis(std::string_view name) {
    const InputModule* m = Inputs();
    return m != nullptr ? m->GetAxis(name) : 0.0f;
}
Vector3 Input::MousePosition() {
    const InputModule* m = Inputs();
    return m != nullptr ? Vector3(m->MousePosition()) : Vector3::Zero;
}
bool Input::GetMouseButton(int button) {
    const InputModule* m = Inputs();
    return m != nullptr && m->GetMouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
    const InputModule* m = Inputs();
    return m != nullptr && m->GetMouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
    const InputModule* m = Inputs();
    return m != nullptr && m->GetMouseButtonUp(button);
}

int Input::TouchCount() {
    const InputModule* m = Inputs();
    return m != nullptr ? m->TouchCount() : 0;
}
Touch Input::GetTouch(int index) {
    if (const InputModule* m = Inputs()) return m->GetTouch(index);
    // Without a module TouchCount() is 0, so no index is in range.
    Log::Warning("Input: touch index " + std::to_string(index) +
                 " is out of range; check TouchCount() first");
    return Touch{};
}

// Calling SetEnabled on this temporary still takes effect, because the setting lives in the
// module.
Gyroscope Input::Gyro() {
    return Gyroscope{};
}

}  // namespace engine
