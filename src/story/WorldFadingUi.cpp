/*
 * Steps a small state machine once per frame. Apart from an instant Show, which finishes on the
 * spot, Show and Hide only pick a state, the alpha to start from and a countdown. Update then runs
 * the countdown, writes the alpha and moves to the next state when it reaches 0.
 */
#include "story/WorldFadingUi.h"

#include <algorithm>

#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"
#include "engine/ui/PanelGroup.h"

namespace Corvane::Brambleton {

engine::PanelGroup* WorldFadingUi::Group() {
    if (_group.IsAbsent()) _group = GetComponent<engine::PanelGroup>();
    return _group.Get();
}

float WorldFadingUi::Alpha() {
    const engine::PanelGroup* group = Group();
    return group != nullptr ? group->Alpha() : 0.0f;
}

void WorldFadingUi::SetAlpha(float alpha) {
    if (engine::PanelGroup* group = Group()) group->SetAlpha(alpha);
}

void WorldFadingUi::Awake() {
    SetAlpha(_startVisible ? 1.0f : 0.0f);
    currentState = _startVisible ? State::Visible : State::Hidden;
}

void WorldFadingUi::Show(bool instant) {
    if (currentState == State::Visible) return;
    // Tested before the Showing check, so an instant call also completes a show in progress.
    if (instant) {
        SetAlpha(1);
        currentState = State::Visible;
        _liveTimer = 0;
        return;
    }
    if (currentState == State::Showing) return;
    currentState = State::Showing;
    _initialAlpha = Alpha();
    _liveTimer = (1 - _initialAlpha) * _transitionTimer;
}

void WorldFadingUi::Hide(bool linger) {
    // Lingering is let through: Hide(true) then restarts the wait, and Hide(false) ends it and
    // begins the fade.
    if (In(currentState, s_hideMask)) return;
    _initialAlpha = Alpha();
    if (linger) {
        currentState = State::Lingering;
        _liveTimer = _lingerTimer;
    } else {
        currentState = State::Hiding;
        // A partly visible panel gets a shorter countdown: at alpha 0.4 with a transition time of
        // 0.3 it is 0.12.
        _liveTimer = _initialAlpha * _transitionTimer;
    }
}

void WorldFadingUi::Hide() { Hide(_lingerTimer > 0); }

WorldFadingUi::State WorldFadingUi::CalculateNextState() const {
    switch (currentState) {
        case State::Hiding: return State::Hidden;
        case State::Lingering: return State::Hiding;
        case State::Showing: return State::Visible;
        default: return currentState;
    }
}

void WorldFadingUi::AlignToCamera() {
    if (_camera.IsAbsent()) _camera = engine::Camera::Main();
    const engine::Camera* camera = _camera.Get();
    if (camera == nullptr) return;
    engine::Transform& t = GetSceneObject().GetTransform();
    const engine::Vector3 toCamera = camera->GetSceneObject().GetTransform().Position() - t.Position();
    // At the camera's own position there is no direction to look along, so a fixed rotation is
    // used.
    t.SetRotation(toCamera.Magnitude() < 1e-5f ? engine::Quaternion::Identity
                                               : engine::Quaternion::LookRotation(toCamera, engine::Vector3::Up));
}

void WorldFadingUi::Update() {
    // Runs before the early return, so a visible panel at rest keeps turning.
    if (_alignToCamera) AlignToCamera();
    // Only Visible matches this mask. Hidden is 0 and matches none; it passes through with the
    // countdown at 0 and stays Hidden.
    if (In(currentState, s_stableMask)) return;
    const float dt = _ignoreTimeScale ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
    _liveTimer = std::max(0.0f, _liveTimer - dt);
    if (In(currentState, s_transitionMask)) {
        const float target = currentState == State::Hiding ? 0.0f : 1.0f;
        // A zero transition time ends at the target; the timer is then 0 as well.
        const float left = _transitionTimer > 0 ? engine::Clamp01(_liveTimer / _transitionTimer) : 0.0f;
        // Showing from alpha 0 with a transition of 0.3: after 0.1 the countdown is 0.2, left is
        // 0.667 and the alpha is 1 + 0.667 * (0 - 1) = 0.333.
        SetAlpha(target + left * (_initialAlpha - target));
    }
    if (_liveTimer != 0) return;
    if (currentState == State::Lingering) {
        // Sets the countdown for Hiding before the state changes. The alpha read in Hide still
        // holds, since lingering does not write it.
        _liveTimer = _transitionTimer * _initialAlpha;
    }
    currentState = CalculateNextState();
}

// The values are bits tested with masks, so a further state needs a free one, such as 16, and a
// case in CalculateNextState, where the default keeps a state as it is.
REGISTER_ENUM(WorldFadingUi::State, "Corvane.Brambleton.WorldFadingUi.State") {
    type.Value("Hidden", WorldFadingUi::State::Hidden)
        .Value("Hiding", WorldFadingUi::State::Hiding)
        .Value("Lingering", WorldFadingUi::State::Lingering)
        .Value("Showing", WorldFadingUi::State::Showing)
        .Value("Visible", WorldFadingUi::State::Visible);
}

REGISTER_COMPONENT(WorldFadingUi, "Corvane.Brambleton.WorldFadingUi") {
    type.Doc("Fades a world-space panel in and out, with an optional lingering time, turned to the camera.")
        .Field("_transitionTimer", &WorldFadingUi::_transitionTimer)
        .Field("_lingerTimer", &WorldFadingUi::_lingerTimer)
        .Field("_ignoreTimeScale", &WorldFadingUi::_ignoreTimeScale)
        .Field("_startVisible", &WorldFadingUi::_startVisible)
        .Field("_alignToCamera", &WorldFadingUi::_alignToCamera)
        .Field("_group", &WorldFadingUi::_group)
        .Field("_camera", &WorldFadingUi::_camera)
        .State("_liveTimer", &WorldFadingUi::_liveTimer)
        .State("_initialAlpha", &WorldFadingUi::_initialAlpha)
        .State("CurrentState", &WorldFadingUi::currentState)
        .Operation("Show", &WorldFadingUi::Show)
        .Operation("Hide", static_cast<void (WorldFadingUi::*)(bool)>(&WorldFadingUi::Hide))
        .Operation("Hide", static_cast<void (WorldFadingUi::*)()>(&WorldFadingUi::Hide));
}

}  // namespace Corvane::Brambleton
