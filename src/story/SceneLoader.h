#pragma once
// Swaps one open scene for another while the viewer sits inside a black cube: fade the
// cube in, unload the old scene, load the new one additively and make it active, fade the
// cube out, then close the scene that holds this loader. The loader and its cube live in a
// scene of their own so they outlast the swap; a loader serves one swap.

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class Scene;
}

namespace Corvane::Brambleton {

class WorldFader3D;

class SceneLoader : public engine::Component {
    REFLECTED_TYPE(SceneLoader);

public:
    // Replaces `currentScene` by the scene named `toLoad` behind the fader. Refused, with a
    // message, while a swap is under way or when there is no such scene.
    void Load(engine::Scene& currentScene, const std::string& toLoad);
    // Replaces the active scene by the scene named `toLoad`; for authored hooks.
    void Load(const std::string& toLoad);
    // The fader on the same object, found on first use.
    WorldFader3D* Fader();
    // The scene being swapped in, from Load until the fade back begins; none otherwise.
    const std::optional<std::string>& IsLoadingScene() const { return isLoadingScene; }
    void SetIsLoadingScene(std::optional<std::string> name) { isLoadingScene = std::move(name); }

private:
    engine::Routine Swap(int currentScene, std::string toLoad);

    engine::Ref<WorldFader3D> _fader;
    std::optional<std::string> isLoadingScene;
};

}  // namespace Corvane::Brambleton
