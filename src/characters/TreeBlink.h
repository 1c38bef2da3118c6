#pragma once
// Makes a tree's detail colour (its blossoms) pulse to a peak colour with a chime, once or
// until stopped, and reports every peak.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/EventHook.h"
#include "engine/math/Color.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class AudioClip;
class AudioSource;
class Material;
class Renderer;
}  // namespace engine

namespace Corvane::Brambleton {

class TreeBlink : public engine::Component {
    REFLECTED_TYPE(TreeBlink);

public:
    static constexpr const char* DetailColorShaderName = "_DetailColor";

    // Chimes and starts a pulse, unless one is running.
    void StartBlinking();
    // Ends the pulse; the colour returns to rest at the pulse's next step.
    void StopBlinking() { isBlinking = false; }
    bool IsBlinking() const { return isBlinking; }
    void SetIsBlinking(bool blinking) { isBlinking = blinking; }
    // The tree's own material copy whose detail colour pulses.
    engine::Material* Material() const { return material; }

    void Awake() override;

private:
    engine::Routine Pulse(bool once);

    engine::Ref<engine::AudioClip> _blinkClip;
    engine::Color startColor{1, 1, 1, 1};
    engine::Color blinkColor{1, 0, 0, 1};
    float blinkTime = 1;
    bool blinkOnce = true;
    engine::EventHook<> onBlinkComplete;
    engine::Ref<engine::Renderer> _renderer;
    engine::Ref<engine::AudioSource> _source;
    engine::Material* material = nullptr;  // owned by the renderer
    bool isBlinking = false;
};

}  // namespace Corvane::Brambleton
