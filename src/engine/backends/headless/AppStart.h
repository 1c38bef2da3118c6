#pragma once
// What the app does once when it starts, after the story's language is chosen and before the
// first scene loads, in runs and in the player alike. Subsystems register their own steps (the
// debug-mode manager makes its shared instance here, so typed codes work in any scene); the
// engine does not know what they are. Subsystems also name the scenes they only ever show over
// another one, which therefore never start the app.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class AppStart {
public:
    using Step = std::function<void()>;
    // Adds a step; steps run in the order they were registered.
    static void Register(Step step);
    // Runs every registered step once, in order.
    static void Run();

    // Names a scene that is only ever loaded over another one.
    static void RegisterOverlayScene(std::string name);
    // Whether the scene was named an overlay, so a start-scene choice passes it by.
    static bool IsOverlayScene(std::string_view name);
};

// The scene a content folder starts from: the `startScene` of its Settings/App, else the first
// scene file under Scenes/ in name order that is not an overlay (AppStart::IsOverlayScene); empty
// when there is none.
std::string StartScene(const std::filesystem::path& content);

}  // namespace engine
