#pragma once
// Fades a panel floating in the world in and out through its panel group's alpha, with
// an optional lingering time before it hides, and keeps it turned to the camera. In VR a
// flat overlay cannot cover the view, so world panels fade themselves.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Camera;
class PanelGroup;
}  // namespace engine

namespace Corvane::Brambleton {

class WorldFadingUi : public engine::Component {
    REFLECTED_TYPE(WorldFadingUi);

public:
    enum class State : std::uint32_t { Hidden = 0, Hiding = 1, Lingering = 2, Showing = 4, Visible = 8 };

    // Makes the panel visible, at once or over the rest of the transition time.
    void Show(bool instant);
    // Hides the panel, after the lingering time when `linger`; ignored while already hiding.
    void Hide(bool linger);
    // Hides with lingering when a lingering time is set.
    void Hide();
    State CurrentState() const { return currentState; }
    // The state that follows the current one when its timer runs out.
    State CalculateNextState() const;
    // The panel group faded, found on the same object on first use.
    engine::PanelGroup* Group();

    void Awake() override;
    void Update() override;

private:
    static constexpr std::uint32_t s_transitionMask = 5;
    static constexpr std::uint32_t s_stableMask = 8;
    static constexpr std::uint32_t s_hideMask = 1;
    static bool In(State state, std::uint32_t mask) { return (static_cast<std::uint32_t>(state) & mask) != 0; }
    float Alpha();
    void SetAlpha(float alpha);
    void AlignToCamera();

    float _transitionTimer = 0.3f;
    float _lingerTimer = 0;
    bool _ignoreTimeScale = false;
    bool _startVisible = true;
    bool _alignToCamera = true;
    engine::Ref<engine::PanelGroup> _group;
    engine::Ref<engine::Camera> _camera;
    float _liveTimer = 0;
    float _initialAlpha = 0;
    State currentState = State::Visible;
};

}  // namespace Corvane::Brambleton
