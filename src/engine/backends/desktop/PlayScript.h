#pragma once
// Scripted input for the desktop player (`brambleton play --script FILE`), for tests and
// demonstrations: each step becomes the SDL events a person would cause, so it goes
// through the same translation as real input.
//
// { "steps": [
//     { "at": 1.0, "key": "Escape" },          press and release a key (one frame apart)
//     { "at": 1.5, "type": "debug" },          type text
//     { "at": 2.0, "click": [640, 360] },      press and release the left mouse button there
//                                              (window pixels, from the top left)
//     { "at": 2.5, "turn": [30, -10] },        drag the mouse to turn the head (degrees)
//     { "at": 3.0, "closeViewer": true },      press the viewer's close key
//     { "at": 3.5, "focus": false },           the window loses the focus (true: gets it back)
//     { "at": 5.0, "close": true } ] }         press the window's close button
//
// Times are seconds of real time since the window opened.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"

namespace engine {

struct PlayStep {
    enum class Kind { Key, Type, Click, Turn, CloseViewer, Focus, Close };
    double at = 0;
    Kind kind = Kind::Close;
    KeyCode key = KeyCode::None;
    std::string text;
    float x = 0;
    float y = 0;
    bool focused = true;
};

// Reads a script file, steps sorted by time; false with `error` naming the step and the fix.
bool LoadPlayScript(const std::filesystem::path& file, std::vector<PlayStep>& steps, std::string& error);

}  // namespace engine
