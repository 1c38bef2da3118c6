/*
 * Marks its own object on Awake to survive scene loads. The object then stays until it is
 * destroyed, which DestroySelf does as a registered operation callable by name.
 */
#include "toolkit/core/PersistAcrossScenes.h"

#include "engine/core/World.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

void PersistAcrossScenes::Awake() { engine::DontDestroyOnLoad(GetSceneObject()); }

void PersistAcrossScenes::DestroySelf() { engine::Destroy(&GetSceneObject()); }

REGISTER_COMPONENT(PersistAcrossScenes, "Corvane.Utilities.PersistAcrossScenes") {
    type.Doc("Keeps its object across scene loads.").Operation("DestroySelf", &PersistAcrossScenes::DestroySelf);
}

}  // namespace Corvane::Utilities
