#pragma once
// Loads a named scene, at a chosen moment and after an optional delay, and tells
// authored hooks before and after.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/scenes/SceneManager.h"

namespace Corvane::Utilities::SceneManagement {

class SceneLoader : public engine::Component {
    REFLECTED_TYPE(SceneLoader);

public:
    // When the load starts by itself.
    enum class LoadOn { Manual = 0, WhenEnabled = 1, OnCreation = 2, OnFirstFrame = 3 };

    const std::string& SceneName() const { return sceneName; }
    void SetSceneName(std::string name) { sceneName = std::move(name); }
    float Delay() const { return delay; }
    void SetDelay(float seconds) { delay = seconds; }

    // Starts the load routine.
    void Load();
    // Sets the scene name, then starts the load routine.
    void LoadSceneWithName(const std::string& name);

    void Awake() override;
    void OnEnable() override;
    void Start() override;

private:
    engine::Routine LoadRoutine();

    std::string sceneName;
    float delay = 0;
    LoadOn loadOn = LoadOn::OnFirstFrame;
    engine::LoadSceneMode mode = engine::LoadSceneMode::Single;
    engine::EventHook<std::string> onSceneWillLoad;
    engine::EventHook<engine::Scene*> onSceneLoaded;
};

}  // namespace Corvane::Utilities::SceneManagement
