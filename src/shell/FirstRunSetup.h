#pragma once
// Prepares the device when the app opens: the screen never sleeps during a story, and on
// a phone that can play the story the microphone is opened once, so the permission is
// asked for in the menu rather than in the middle of the clap scene.

#include "engine/core/Component.h"
#include "engine/reflection/TypeRegistry.h"

class FirstRunSetup : public engine::Component {
    REFLECTED_TYPE(FirstRunSetup);

public:
    void Awake() override;
};
