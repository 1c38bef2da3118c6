#pragma once
// A reference to a scene object that is either set directly or found by name when first
// needed, so it can name an object that only appears later.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/events/Callback.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

class SceneObjectLink {
    REFLECTED_TYPE(SceneObjectLink);

public:
    SceneObjectLink() = default;
    explicit SceneObjectLink(std::string name) : tagOrName(std::move(name)) {}

    const std::string& TagOrName() const { return tagOrName; }
    // The linked object; when it is not set (or gone) it is looked up by name now, and an object
    // found that way is kept and announced through SceneObjectFound.
    engine::SceneObject* LinkedSceneObject();
    void SetLinkedSceneObject(engine::SceneObject* object) { linkedSceneObject = object; }
    // The active object named `tagOrName`; null for an empty name.
    engine::SceneObject* FindSceneObject() const;

    // The linked object of a link that may be absent.
    static engine::SceneObject* ToSceneObject(SceneObjectLink* link) {
        return link != nullptr ? link->LinkedSceneObject() : nullptr;
    }
    // Whether some link of the list resolves to `object` (resolving links on the way).
    static bool CollectionContains(std::vector<SceneObjectLink>* links, const engine::SceneObject* object);

    // The linked object's component of type T, or null.
    template <class T>
    T* GetComponent() {
        engine::SceneObject* object = LinkedSceneObject();
        return object != nullptr ? object->GetComponent<T>() : nullptr;
    }
    // Every component of type T in the linked object and below it; empty without one.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
        engine::SceneObject* object = LinkedSceneObject();
        return object != nullptr ? object->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
    }

    // (link, object found by name)
    engine::Callback<SceneObjectLink*, engine::SceneObject*> SceneObjectFound;

private:
    engine::Ref<engine::SceneObject> linkedSceneObject;
    std::string tagOrName;
};

}  // namespace Corvane::Utilities
