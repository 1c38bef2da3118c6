/*
 * Disables screen sleep on every device, then starts and at once ends a microphone recording, but
 * only where there is a gyroscope.
 */
#include "shell/FirstRunSetup.h"

#include "engine/audio/Microphone.h"
#include "engine/device/Device.h"
#include "engine/reflection/Registration.h"

void FirstRunSetup::Awake() {
    engine::Device::SetSleepTimeout(engine::Device::kNeverSleep);
    if (!engine::Device::SupportsGyroscope()) return;
    engine::Microphone::Start({}, false, 1, 1);
    engine::Microphone::End({});
}

REGISTER_COMPONENT(FirstRunSetup, "FirstRunSetup") {
    type.Doc("Keeps the screen awake and opens the microphone once at start-up.");
}
