#pragma once
// Finds the component of a named scene object, or makes a persistent copy of the
// like-named object template from "Prefabs/".

#include <string>

#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/scenes/ObjectTemplate.h"

namespace Corvane::Utilities {

class SingletonUtility {
public:
    // The resource folder of singleton templates.
    static constexpr const char* PrefabFolder = "Prefabs/";

    // The component of the active object named `prefabName`; without such an object, that of a
    // persistent copy of the template. Null when neither exists (or the one found lacks it).
    template <class ComponentType>
    static ComponentType* LoadSingleton(const std::string& prefabName) {
        if (engine::SceneObject* existing = engine::World::Current().FindObject(prefabName)) {
            return existing->GetComponent<ComponentType>();
        }
        return LoadSingletonFromPrefab<ComponentType>(prefabName);
    }

    // LoadSingleton for a shared instance that lives across scene loads: an object found by name
    // is kept too when it is a root (a child found by name stays with its parent).
    template <class ComponentType>
    static ComponentType* LoadPersistentSingleton(const std::string& prefabName) {
        ComponentType* instance = LoadSingleton<ComponentType>(prefabName);
        if (instance != nullptr && instance->GetSceneObject().GetTransform().Parent() == nullptr) {
            engine::DontDestroyOnLoad(instance->GetSceneObject());
        }
        return instance;
    }

    // A persistent copy of the template "Prefabs/<prefabName>", named exactly `prefabName`; its
    // component of the type, or null.
    template <class ComponentType>
    static ComponentType* LoadSingletonFromPrefab(const std::string& prefabName) {
        engine::SceneObject* copy = CopyTemplate(prefabName);
        return copy != nullptr ? copy->GetComponent<ComponentType>() : nullptr;
    }

    // The template "Prefabs/<prefabName>", or null.
    static const engine::ObjectTemplate* LoadFromResources(const std::string& prefabName);

private:
    static engine::SceneObject* CopyTemplate(const std::string& prefabName);
};

}  // namespace Corvane::Utilities
