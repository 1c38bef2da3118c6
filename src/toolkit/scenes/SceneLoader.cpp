/*
 * Runs a load routine that announces the scene, waits, loads it and announces the result. Awake,
 * OnEnable and Start each compare the load setting with their own moment, so one setting starts
 * the load from one of them at most, and Manual matches none.
 */
#include "toolkit/scenes/SceneLoader.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::SceneManagement {

void SceneLoader::Load() { StartRoutine(LoadRoutine()); }

// The name stays in the field, so a later plain Load uses it again.
void SceneLoader::LoadSceneWithName(const std::string& name) {
    sceneName = name;
    Load();
}

void SceneLoader::Awake() {
    if (loadOn == LoadOn::OnCreation) Load();
}

void SceneLoader::OnEnable() {
    // Tested on each enabling, so switching the component off and on loads again.
    if (loadOn == LoadOn::WhenEnabled) Load();
}

void SceneLoader::Start() {
    if (loadOn == LoadOn::OnFirstFrame) Load();
}

engine::Routine SceneLoader::LoadRoutine() {
    // Copied: the hooks or a second Load may change the field while this waits.
    const std::string name = sceneName;
    onSceneWillLoad.Invoke(name);
    // The delay is read after the hook has run, so a hook that changes it still affects this load,
    // while the name is already fixed.
    co_await engine::Seconds(delay);
    engine::SceneManager* scenes = engine::SceneManager::Current();
    // Without a manager the routine ends here, with onSceneWillLoad already run and onSceneLoaded
    // not.
    if (scenes == nullptr) co_return;
    co_await scenes->LoadSceneAsync(name, mode);
    // In single mode this component is gone by now, and the routine with it.
    onSceneLoaded.Invoke(scenes->GetSceneByName(name));
}

REGISTER_ENUM(SceneLoader::LoadOn, "Corvane.Utilities.SceneManagement.SceneLoader.LoadOn") {
    type.Doc("When a scene loader loads its scene.")
        .Value("Manual", SceneLoader::LoadOn::Manual)
        .Value("WhenEnabled", SceneLoader::LoadOn::WhenEnabled)
        .Value("OnCreation", SceneLoader::LoadOn::OnCreation)
        .Value("OnFirstFrame", SceneLoader::LoadOn::OnFirstFrame);
}

REGISTER_COMPONENT(SceneLoader, "Corvane.Utilities.SceneManagement.SceneLoader") {
    type.Doc("Loads a scene by name: by hand, when enabled, on creation or on the first frame, after a delay.")
        .Field("sceneName", &SceneLoader::sceneName)
        .Refers("scene")
        .Field("delay", &SceneLoader::delay)
        .Field("loadOn", &SceneLoader::loadOn)
        .Field("mode", &SceneLoader::mode)
        .Field("onSceneWillLoad", &SceneLoader::onSceneWillLoad)
        .Field("onSceneLoaded", &SceneLoader::onSceneLoaded)
        .Operation("Load", &SceneLoader::Load)
        .Operation("LoadSceneWithName", &SceneLoader::LoadSceneWithName)
        .Refers("scene");
}

}  // namespace Corvane::Utilities::SceneManagement
