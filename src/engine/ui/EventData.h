#pragma once
// What UI events carry: the event system that sent them, and for pointer events where the
// pointer is, what it pressed, what it drags and what lies under it.

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class EventSystem;
class Graphic;
class GraphicRaycaster;

// One thing under a screen point, as a raycaster found it.
struct RaycastResult {
    Ref<SceneObject> gameObject;
    Ref<GraphicRaycaster> module;
    Ref<Graphic> graphic;
    float distance = 0;    // along the pointer ray from the camera's near plane (0 for overlay canvases)
    int index = 0;         // place in the list it came in, front first
    int depth = 0;         // draw order within its canvas; higher draws later, on top
    int sortingOrder = 0;  // its canvas's sorting order
    bool overlay = false;  // on a screen-space overlay canvas
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;

    // Whether the result still names a live object and the raycaster that found it.
    bool IsValid() const;
    SceneObject* GameObject() const { return gameObject.Get(); }
    void Clear() { *this = RaycastResult(); }
};

enum class PointerButton : std::uint8_t { Left, Right, Middle };

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : system_(system) {}
    virtual ~BaseEventData() = default;

    // The event system that sent the event; null for events made without one.
    EventSystem* System() const { return system_; }
    // Whether a handler marked the event as dealt with.
    bool Used() const { return used_; }
    void Use() { used_ = true; }
    void Reset() { used_ = false; }

private:
    EventSystem* system_;
    bool used_ = false;
};

// The state of one pointer: the mouse (id -1) or a finger (its finger id).
class PointerEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;

    int pointerId = -1;
    PointerButton button = PointerButton::Left;
    Vector2 position;       // screen pixels, origin bottom left
    Vector2 delta;          // movement since the last event
    Vector2 pressPosition;  // where the current press began
    Vector2 scrollDelta;
    int clickCount = 0;
    float clickTime = 0;  // real time of the last press
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;

    Ref<SceneObject> pointerEnter;     // the object the pointer is over
    Ref<SceneObject> pointerPress;     // the object that took the press
    Ref<SceneObject> lastPress;        // the object that took the previous press
    Ref<SceneObject> rawPointerPress;  // what was under the pointer when pressed, handler or not
    Ref<SceneObject> pointerDrag;      // the object being dragged
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    std::vector<Ref<SceneObject>> hovered;  // the pointerEnter object and its parents that were entered

    // Whether the pointer moved in the last event.
    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0; }
};

}  // namespace engine
