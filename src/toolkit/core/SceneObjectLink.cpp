/*
 * Resolves a link to its scene object on demand: a reference already held is returned as it is,
 * otherwise the name is looked up and a hit is stored and announced. A miss stores null, so the
 * next call searches again.
 */
#include "toolkit/core/SceneObjectLink.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

engine::SceneObject* SceneObjectLink::LinkedSceneObject() {
    if (linkedSceneObject.IsAbsent()) {
        // Stored before the callback runs, so a listener that asks the link again gets the object
        // without a second search or announcement.
        linkedSceneObject = FindSceneObject();
        if (engine::SceneObject* found = linkedSceneObject.Get()) SceneObjectFound(this, found);
    }
    return linkedSceneObject.Get();
}

engine::SceneObject* SceneObjectLink::FindSceneObject() const {
    if (tagOrName.empty()) return nullptr;
    return engine::SceneObject::Find(tagOrName);
}

bool SceneObjectLink::CollectionContains(std::vector<SceneObjectLink>* links,
                                         const engine::SceneObject* object) {
    if (links == nullptr || object == nullptr) return false;
    for (SceneObjectLink& link : *links) {
        if (link.LinkedSceneObject() == object) return true;
    }
    return false;
}

REGISTER_RECORD(SceneObjectLink, "Corvane.Utilities.SceneObjectLink") {
    type.Doc("A scene object, set directly or found by name when first needed.")
        .Field("linkedSceneObject", &SceneObjectLink::linkedSceneObject)
        .Field("tagOrName", &SceneObjectLink::tagOrName);
}

}  // namespace Corvane::Utilities
