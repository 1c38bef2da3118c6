#pragma once
// Component type tests for the UI's per-frame walks. dynamic_cast is slow here (it compares
// type names), so the answer is kept per registered type: every component of one registered
// type has the same C++ type, so one dynamic_cast per (wanted type, registered type) pair
// answers for all of them. Components of unregistered types still use dynamic_cast.

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/reflection/TypeInfo.h"

namespace engine {

// The component as a T, or null when it is not one.
template <class T>
T* ComponentAs(Component* component) {
    if (component == nullptr) return nullptr;
    const TypeInfo* type = component->Type();
    if (type == nullptr) return dynamic_cast<T*>(component);
    static std::vector<std::pair<const TypeInfo*, bool>> known;  // main thread only, as all UI code
    for (const auto& [t, is] : known) {
        if (t == type) return is ? static_cast<T*>(component) : nullptr;
    }
    T* result = dynamic_cast<T*>(component);
    known.emplace_back(type, result != nullptr);
    return result;
}

// The first component of type T on the object; null when there is none.
template <class T>
T* FirstComponent(const SceneObject& object) {
    for (const auto& c : object.Components()) {
        if (T* typed = ComponentAs<T>(c.get())) return typed;
    }
    return nullptr;
}

}  // namespace engine
