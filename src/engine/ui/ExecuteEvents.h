#pragma once
// Delivers a UI event to the receivers on an object: its enabled components that implement
// the event's interface, in component order. A receiver may add, remove or destroy components
// while it runs; receivers freed meanwhile are skipped.
//
//   ExecuteEvents::Execute(object, data, &IPointerDownHandler::OnPointerDown);
//   SceneObject* taker = ExecuteEvents::ExecuteHierarchy(object, data,
//   &IPointerClickHandler::OnPointerClick);

#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/EventInterfaces.h"

namespace engine {

class ExecuteEvents {
public:
    // Whether `object` is active and has an enabled receiver of H.
    template <class H>
    static bool CanHandle(const SceneObject& object) {
        if (!object.ActiveInHierarchy()) return false;
        for (const auto& c : object.Components()) {
            if (c->IsActiveAndEnabled() && dynamic_cast<H*>(c.get()) != nullptr) return true;
        }
        return false;
    }

    // Sends the event to the receivers on `target`; false when it has none (or is null or inactive).
    template <class H, class D, class Data>
    static bool Execute(SceneObject* target, Data& data, void (H::*method)(D&)) {
        if (target == nullptr || !target->ActiveInHierarchy()) return false;
        std::vector<std::pair<Ref<Component>, H*>> receivers;
        for (const auto& c : target->Components()) {
            if (!c->IsActiveAndEnabled()) continue;
            if (H* h = dynamic_cast<H*>(c.get())) receivers.emplace_back(c.get(), h);
        }
        for (auto& [component, handler] : receivers) {
            if (!component || !component->IsActiveAndEnabled()) continue;
            (handler->*method)(data);
        }
        return !receivers.empty();
    }

    // The first object from `root` up through its parents that can receive H; null when none.
    template <class H>
    static SceneObject* GetEventHandler(SceneObject* root) {
        for (SceneObject* object = root; object != nullptr;) {
            if (CanHandle<H>(*object)) return object;
            Transform* parent = object->GetTransform().Parent();
            object = parent != nullptr ? &parent->GetSceneObject() : nullptr;
        }
        return nullptr;
    }

    // Sends the event to the first object from `root` upwards that can receive it; returns that
    // object, or null when none could.
    template <class H, class D, class Data>
    static SceneObject* ExecuteHierarchy(SceneObject* root, Data& data, void (H::*method)(D&)) {
        SceneObject* handler = GetEventHandler<H>(root);
        if (handler != nullptr) Execute(handler, data, method);
        return handler;
    }
};

}  // namespace engine
