/*
 * Turns a named template into a persistent object: the path is the folder plus the name, so
 * "Audio" loads "Prefabs/Audio".
 */
#include "toolkit/core/SingletonUtility.h"

namespace Corvane::Utilities {

const engine::ObjectTemplate* SingletonUtility::LoadFromResources(const std::string& prefabName) {
    return engine::Resources::Load<engine::ObjectTemplate>(std::string(PrefabFolder) + prefabName);
}

engine::SceneObject* SingletonUtility::CopyTemplate(const std::string& prefabName) {
    const engine::ObjectTemplate* original = LoadFromResources(prefabName);
    // Tested before instantiating, because the template is dereferenced next; a missing one
    // creates no object.
    if (original == nullptr) return nullptr;
    engine::SceneObject* copy = engine::Instantiate(*original);
    if (copy == nullptr) return nullptr;
    copy->SetName(prefabName);  // later searches by name find it instead of copying again
    engine::DontDestroyOnLoad(*copy);
    return copy;
}

}  // namespace Corvane::Utilities
