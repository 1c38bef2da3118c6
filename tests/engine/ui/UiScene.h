#pragma once
// An overlay canvas on a 1920 x 1080 screen with a raycaster and an event system, and helpers
// to place UI elements on it. World x, y on an overlay canvas are screen pixels, so an element
// at anchored position p (anchors in the middle) covers the screen around (960, 540) + p.

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/device/DeviceModule.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"

namespace uitest {

struct UiScene {
    explicit UiScene(engine::Engine& engine) {
        engine.AddModule<engine::DeviceModule>().SetScreenSize(1920, 1080);
        canvasObject = &engine::SceneObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvas = &canvasObject->AddComponent<engine::Canvas>();
        raycaster = &canvasObject->AddComponent<engine::GraphicRaycaster>();
        events = &engine::SceneObject::Create("EventSystem").AddComponent<engine::EventSystem>();
    }

    // A UI object under `parent`, centred at `position` from the parent's centre.
    static engine::SceneObject& Element(const std::string& name, engine::SceneObject& parent,
                                        engine::Vector2 position, engine::Vector2 size) {
        engine::SceneObject& object = engine::SceneObject::Create(name);
        object.GetTransform().SetParent(&parent.GetTransform(), false);
        auto& rect = object.AddComponent<engine::RectTransform>();
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(position);
        return object;
    }
    template <class G>
    static G& Add(const std::string& name, engine::SceneObject& parent, engine::Vector2 position,
                  engine::Vector2 size) {
        return Element(name, parent, position, size).AddComponent<G>();
    }

    // The names of the objects under a screen point, front to back.
    std::vector<std::string> HitsAt(engine::Vector2 point) const {
        std::vector<engine::RaycastResult> results;
        engine::PointerEventData data(events);
        data.position = point;
        events->RaycastAll(data, results);
        std::vector<std::string> names;
        for (const auto& r : results) {
            const engine::SceneObject* object = r.IsValid() ? r.GameObject() : nullptr;
            names.push_back(object != nullptr ? object->Name() : "(invalid)");
        }
        return names;
    }

    engine::SceneObject* canvasObject = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::GraphicRaycaster* raycaster = nullptr;
    engine::EventSystem* events = nullptr;
};

inline constexpr engine::Vector2 kCentre{960, 540};

}  // namespace uitest
