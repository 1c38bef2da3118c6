#pragma once
// The on-screen way back to the menu in a story scene played without a viewer; in VR
// mode the viewer's own close control does that job, so this hides itself.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class SceneFade;

class NonVRUIManager : public engine::Component {
    REFLECTED_TYPE(NonVRUIManager);

public:
    // Fades to black with the scene's fader (at once without one), then loads the menu.
    void LoadMenu();

    void Start() override;

private:
    void LoadSceneNow();

    std::string sceneToLoad;
    engine::Ref<SceneFade> sceneFader;
};

}  // namespace Corvane::Brambleton
