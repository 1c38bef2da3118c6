/*
 * Finds a scene's root objects by filtering the world's whole object list on each call; an
 * unloaded scene reports none.
 */
#include "engine/core/Scene.h"

#include "engine/core/World.h"

namespace engine {

std::vector<SceneObject*> Scene::GetRootObjects() const {
    std::vector<SceneObject*> roots;
    if (!loaded_) return roots;
    for (SceneObject* object : World::Current().Objects()) {
        if (object->GetTransform().Parent() == nullptr && object->GetScene() == this) roots.push_back(object);
    }
    return roots;
}

}  // namespace engine
