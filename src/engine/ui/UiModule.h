#pragma once
// The UI's part of the frame: in the input step it feeds the current event system with this
// frame's touches and mouse; in the render step it updates every root canvas's layout (before
// the cameras render, as it is installed first). Without it, UI components still work from code
// (submits, raycasts, layout), but pointer input reaches nothing.
//
// Headless runs install it, and their scenarios gain two actions:
//   { "at": 2, "click": "playButton" }   submits to the object (id or name): presses its button
//   { "at": 3, "press": "playButton" }   a finger down, then up a frame later, at the centre of
//                                         the object's rectangle on screen, through the raycasters

#include "engine/Engine.h"

namespace engine {

class UiModule final : public EngineModule {
public:
    // The finger a scenario "press" uses, chosen to stay clear of scripted touches.
    static constexpr int kPressFinger = 30;

    void OnInput() override;
    void OnRender() override;
    void OnApplicationPause(bool paused) override;
};

}  // namespace engine
