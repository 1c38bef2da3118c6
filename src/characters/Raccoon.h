#pragma once
// The raccoon's clapping: which paw leads the next clap, and the start of the clapping loop.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Animator;
}

namespace Corvane::Brambleton {

class Raccoon : public engine::Component {
    REFLECTED_TYPE(Raccoon);

public:
    static constexpr const char* LeftClapBoolName = "LeftClap";
    static constexpr const char* ClapLoopName = "StartClapLoop";

    // Lets the other paw lead the next clap.
    void InvertClap();
    // Starts the clapping loop now.
    void StartClapLoop();
    // Starts the clapping loop after `delay` seconds of game time, unless the raccoon is gone by then.
    void StartClapLoopAfter(float delay) { Invoke("StartClapLoop", delay); }
    bool LeftClap() const { return leftClap; }

    void Awake() override;

private:
    bool leftClap = false;
    engine::Ref<engine::Animator> animator;
};

}  // namespace Corvane::Brambleton
