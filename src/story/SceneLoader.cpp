/*
 * Runs the scene swap as one routine that goes on after the call that asked for it has returned.
 * Both Load forms end in Swap, and the name held in isLoadingScene is what turns a second request
 * away. The fader is looked up again wherever it is used, so a missing one only leaves the swap
 * uncovered.
 */
#include "story/SceneLoader.h"

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/SceneManager.h"
#include "story/WorldFader3D.h"

namespace Corvane::Brambleton {

WorldFader3D* SceneLoader::Fader() {
    if (_fader.IsAbsent()) _fader = GetComponent<WorldFader3D>();
    return _fader.Get();
}

void SceneLoader::Load(engine::Scene& currentScene, const std::string& toLoad) {
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (isLoadingScene) {
        // A second swap would fade over the first and could leave two scenes open.
        engine::Log::Warning("SceneLoader: the swap to '" + *isLoadingScene + "' is under way; the swap to '" +
                             toLoad + "' is ignored. Use one loader per swap.");
        return;
    }
    if (scenes == nullptr || !scenes->SceneExists(toLoad)) {
        engine::Log::Error("SceneLoader: there is no scene '" + toLoad + "' to swap in; '" + currentScene.Name() +
                           "' stays open.");
        return;
    }
    // Set before the routine starts, because StartRoutine can run Swap up to its first wait within
    // the call.
    isLoadingScene = toLoad;
    StartRoutine(Swap(currentScene.Handle(), toLoad));
}

void SceneLoader::Load(const std::string& toLoad) {
    if (engine::SceneManager* scenes = engine::SceneManager::Current()) Load(scenes->GetActiveScene(), toLoad);
}

// Takes a handle and a copy of the name, since the caller's references may be gone when the
// routine resumes. If the old scene closed during the fade, the handle finds nothing and the
// unload is skipped.
engine::Routine SceneLoader::Swap(int currentScene, std::string toLoad) {
    engine::SceneManager& scenes = *engine::SceneManager::Current();
    if (Fader() == nullptr) {
        engine::Log::Warning("SceneLoader on '" + GetSceneObject().Name() +
                             "' has no WorldFader3D; the swap is not hidden. Add one to the same object.");
    }
    if (WorldFader3D* fader = Fader()) co_await fader->FadeToBlack();
    if (engine::Scene* old = engine::World::Current().FindSceneByHandle(currentScene)) {
        co_await scenes.UnloadSceneAsync(*old);
    }
    co_await scenes.LoadSceneAsync(toLoad, engine::LoadSceneMode::Additive);
    if (WorldFader3D* fader = Fader()) fader->AlignToCamera();
    if (engine::Scene* loaded = scenes.GetSceneByName(toLoad)) scenes.SetActiveScene(*loaded);
    isLoadingScene.reset();
    if (WorldFader3D* fader = Fader()) co_await fader->FadeToTransparent();
    // Comes last and is not awaited: closing this scene takes the loader, and the routine it runs,
    // with it.
    if (engine::Scene* own = GetSceneObject().GetScene()) scenes.UnloadSceneAsync(*own);
}

REGISTER_COMPONENT(SceneLoader, "Corvane.Brambleton.SceneLoader") {
    type.Doc("Swaps the open scene for another behind a black cube around the camera, then closes its own scene.")
        .Field("_fader", &SceneLoader::_fader)
        .Operation("Load", static_cast<void (SceneLoader::*)(const std::string&)>(&SceneLoader::Load))
        .Refers("scene");
}

}  // namespace Corvane::Brambleton
