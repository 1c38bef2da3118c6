#pragma once
// The event system: turns touches and the mouse into UI events for the objects under the pointer,
// keeps the selected object, and sends submit events. One per scene is usual; Current() is the
// first enabled one.
//
// Each frame, in the input step, the UI module hands it the input state (ProcessInput). For each
// pointer (every finger, or the mouse when no finger is down):
//   - the topmost valid hit of all enabled raycasters is the object under it; pointer enter and
//     exit go to that object and its parents as the pointer moves between objects;
//   - a press sends pointer-down to the first object from the hit upwards that takes it (or, if
//     none does, takes the press for a click handler), and readies a drag on the first object
//     upwards that takes drags;
//   - moving past `pixelDragThreshold` pixels begins the drag; drag events follow every move;
//   - a release sends pointer-up to the pressed object, then a click when it is released over the
//     same click handler without having dragged, or a drop on the object under the pointer
//     followed by end-drag when it was dragging. A cancelled touch ends without click or drop.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/EventData.h"

namespace engine {

class EventSystem final : public Component {
    REFLECTED_TYPE(EventSystem);

public:
    // The pointer id of the mouse.
    static constexpr int kMousePointerId = -1;

    ~EventSystem() override;

    // The first enabled event system on an active object; null when there is none.
    static EventSystem* Current();

    // Pixels a press must move before it becomes a drag.
    int PixelDragThreshold() const { return pixelDragThreshold_; }
    void SetPixelDragThreshold(int pixels) { pixelDragThreshold_ = pixels < 0 ? 0 : pixels; }

    SceneObject* CurrentSelectedGameObject() const { return selected_.Get(); }
    // Selects an object (null selects nothing): the old one is sent deselect, the new one select.
    void SetSelectedGameObject(SceneObject* object);

    // Sends a submit event to `target`, which presses its button; false when nothing on it takes
    // submits (or it is inactive).
    bool Submit(SceneObject& target);
    // Every raycaster's hits under the pointer, topmost first: overlay canvases over the others,
    // then higher canvas sorting order, then later draw order, then nearer.
    void RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results);
    // Whether the pointer (the mouse by default, or a finger id) is over a UI object.
    bool IsPointerOverGameObject(int pointerId = kMousePointerId) const;

    // Pointer input, for the UI module and for tools: a press, a move and a release at a screen point.
    void PointerDown(int pointerId, Vector2 position, PointerButton button = PointerButton::Left);
    void PointerMove(int pointerId, Vector2 position);
    void PointerUp(int pointerId, Vector2 position, bool cancelled = false);
    // Feeds this frame's touches and mouse from the input state.
    void ProcessInput();
    // Ends every press and hover (the application lost focus).
    void ReleaseAllPointers();
    // The state of a pointer; null when it is not known.
    const PointerEventData* GetPointerData(int pointerId) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    PointerEventData& PointerFor(int pointerId);
    void UpdateHover(PointerEventData& data);
    void HandleEnterExit(PointerEventData& data, SceneObject* newEnter);
    void ProcessDrag(PointerEventData& data);

    int pixelDragThreshold_ = 10;
    Ref<SceneObject> selected_;
    std::vector<std::unique_ptr<PointerEventData>> pointers_;
    std::vector<RaycastResult> raycastScratch_;
    bool mouseSeen_ = false;
    Vector2 lastMousePosition_;
};

}  // namespace engine
