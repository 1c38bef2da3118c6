/*
 * Wraps engine calls on objects and components in null tests, so callers can pass optional targets
 * straight through. The list versions test the list pointer and then hand each entry to the
 * single-target version, which skips null entries. Lists are walked in place, so code that runs
 * during a switch or a message must not resize the list.
 */
#pragma once
// Null-safe shortcuts to switch objects and components and to send named messages; each does
// nothing for an absent target.

#include <any>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace Corvane::Utilities {

class SceneObjectUtilities {
public:
    static void SetComponentEnabled(engine::Component* component, bool enabled) {
        if (component != nullptr) component->SetEnabled(enabled);
    }
    // T must convert to engine::Component, since each entry goes through SetComponentEnabled.
    template <class T>
    static void SetComponentsEnabled(const std::vector<T*>* list, bool enabled) {
        if (list == nullptr) return;
        for (T* component : *list)
            SetComponentEnabled(component, enabled);
    }
    // Whether the (component's) object is active in the hierarchy; false for an absent one.
    static bool IsSceneObjectActive(const engine::Component* component) {
        // The null test comes first because && stops there, so an absent component is never asked
        // for its object.
        return component != nullptr && component->GetSceneObject().ActiveInHierarchy();
    }
    static bool IsSceneObjectActive(const engine::SceneObject* object) {
        return object != nullptr && object->ActiveInHierarchy();
    }
    // Switches the whole object that owns the component, not just the component;
    // SetComponentEnabled does the latter.
    static void SetSceneObjectActive(engine::Component* component, bool active) {
        if (component != nullptr) component->GetSceneObject().SetActive(active);
    }
    static void SetSceneObjectActive(engine::SceneObject* object, bool active) {
        if (object != nullptr) object->SetActive(active);
    }
    // A list of scene objects fits the template below as well; this overload wins because a
    // non-template is preferred on an equal match.
    static void SetSceneObjectsActive(const std::vector<engine::SceneObject*>* list, bool active) {
        if (list == nullptr) return;
        for (engine::SceneObject* object : *list)
            SetSceneObjectActive(object, active);
    }
    template <class T>
    static void SetSceneObjectsActive(const std::vector<T*>* list, bool active) {
        if (list == nullptr) return;
        // The cast selects the component overload, so the owning object is switched. Two
        // components on one object switch it twice with the same value.
        for (T* component : *list)
            SetSceneObjectActive(static_cast<engine::Component*>(component), active);
    }
    static void SendNamedMessage(engine::SceneObject* object, std::string_view name,
                                 engine::SendMessageOptions options) {
        if (object != nullptr) object->SendMessage(name, options);
    }
    static void SendNamedMessage(engine::SceneObject* object, std::string_view name, const std::any& value,
                                 engine::SendMessageOptions options) {
        if (object != nullptr) object->SendMessage(name, value, options);
    }
    static void SendNamedMessage(const std::vector<engine::SceneObject*>* list, std::string_view name,
                                 engine::SendMessageOptions options) {
        if (list == nullptr) return;
        for (engine::SceneObject* object : *list)
            SendNamedMessage(object, name, options);
    }
    // Every target is handed the same value by reference; no copy is made here.
    static void SendNamedMessage(const std::vector<engine::SceneObject*>* list, std::string_view name,
                                 const std::any& value, engine::SendMessageOptions options) {
        if (list == nullptr) return;
        for (engine::SceneObject* object : *list)
            SendNamedMessage(object, name, value, options);
    }
};

}  // namespace Corvane::Utilities
