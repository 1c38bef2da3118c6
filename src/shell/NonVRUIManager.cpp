/*
 * Takes the player from a story scene back to the menu scene, with LoadMenu running LoadSceneNow
 * either directly or as the callback of a fade.
 */
#include "shell/NonVRUIManager.h"

#include "engine/reflection/Registration.h"
#include "engine/scenes/SceneManager.h"
#include "shell/XRManager.h"
#include "story/SceneFade.h"

namespace Corvane::Brambleton {

void NonVRUIManager::Start() {
    // Checked once at start, so a later change of VR mode does not bring the control back or hide
    // it.
    if (XRManager::Instance()->XREnabled()) GetSceneObject().SetActive(false);
}

void NonVRUIManager::LoadSceneNow() {
    // With no current scene manager the request is dropped and nothing loads.
    if (engine::SceneManager* scenes = engine::SceneManager::Current()) scenes->LoadScene(sceneToLoad);
}

void NonVRUIManager::LoadMenu() {
    SceneFade* fader = sceneFader.Get();
    if (fader == nullptr) {
        LoadSceneNow();
        return;
    }
    // The load is passed as the fade's callback, since loading here would not wait for the fade.
    fader->FadeToBlack(engine::Callback<>(engine::Bind(this, &NonVRUIManager::LoadSceneNow)), fader->FadeTime());
}

REGISTER_COMPONENT(NonVRUIManager, "Corvane.Brambleton.NonVRUIManager") {
    type.Doc("The back-to-menu control of a story scene without a viewer; hidden in VR mode.")
        .Field("sceneToLoad", &NonVRUIManager::sceneToLoad)
        .Refers("scene")
        .Field("sceneFader", &NonVRUIManager::sceneFader)
        .Operation("LoadMenu", &NonVRUIManager::LoadMenu);
}

}  // namespace Corvane::Brambleton
