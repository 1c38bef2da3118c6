/*
 * Turns raw touches and the mouse into enter, exit, press, click, drag and drop events for scene
 * objects. ProcessInput feeds the press, move and release methods; these update the stored state
 * of that pointer id, raycast to find the topmost object, settle hover, and only then send press
 * or drag events. That state outlives the call, so a release can tell a click from a drop by what
 * the press and the moves left in it. Handlers run in the middle of these methods and may call
 * back in or destroy objects, which is why fields are often written before an event goes out and
 * references are read again afterwards.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/EnabledComponents.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/time/Time.h"
#include "engine/ui/ExecuteEvents.h"
#include "engine/ui/GraphicRaycaster.h"

namespace engine {

namespace {

// Two presses on the same object closer than this count as a double click.
constexpr float kDoubleClickSeconds = 0.3f;

// Orders hits front first; it returns true when a lies in front of b. Depth is compared only
// between hits of the same raycaster, since it is a draw order within one canvas: there depth 7
// beats depth 3 even when it is farther away. Across raycasters distance decides, then the index
// the hit carried before sorting.
bool Before(const RaycastResult& a, const RaycastResult& b) {
    if (a.overlay != b.overlay) return a.overlay;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (a.module == b.module && a.depth != b.depth) return a.depth > b.depth;
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.index < b.index;
}

// Null at the top of the tree, which ends the hover walks. The argument must not be null.
SceneObject* ParentOf(SceneObject* object) {
    Transform* parent = object->GetTransform().Parent();
    return parent != nullptr ? &parent->GetSceneObject() : nullptr;
}

}  // namespace

EventSystem::~EventSystem() = default;

EventSystem* EventSystem::Current() {
    for (const Ref<EventSystem>& ref : EnabledComponents<EventSystem>::All()) {
        EventSystem* system = ref.Get();
        if (system != nullptr && system->IsActiveAndEnabled()) return system;
    }
    return nullptr;
}

void EventSystem::OnEnable() {
    EnabledComponents<EventSystem>::Add(*this);
}

void EventSystem::OnDisable() {
    EnabledComponents<EventSystem>::Remove(*this);
    // Objects may be going down with us; forget pointers without sending them events.
    pointers_.clear();
}

// The new selection is stored before deselect is sent, so a deselect handler already sees it. If
// that handler selects something else, the nested call has sent its own select event, and the
// check at the end keeps this outer call from sending a stale one. Selecting the current object
// again sends nothing.
void EventSystem::SetSelectedGameObject(SceneObject* object) {
    if (selected_.Get() == object) return;
    Ref<SceneObject> previous = selected_;
    selected_ = object;
    BaseEventData data(this);
    ExecuteEvents::Execute(previous.Get(), data, &IDeselectHandler::OnDeselect);
    if (selected_.Get() == object) ExecuteEvents::Execute(object, data, &ISelectHandler::OnSelect);
}

// Only receivers on the target itself are tried; the event does not climb to its parents.
bool EventSystem::Submit(SceneObject& target) {
    BaseEventData data(this);
    return ExecuteEvents::Execute(&target, data, &ISubmitHandler::OnSubmit);
}

void EventSystem::RaycastAll(const PointerEventData& data, std::vector<RaycastResult>& results) {
    results.clear();
    for (const Ref<GraphicRaycaster>& ref : GraphicRaycaster::AllEnabled()) {
        GraphicRaycaster* raycaster = ref.Get();
        if (raycaster != nullptr && raycaster->IsActiveAndEnabled()) raycaster->Raycast(data, results);
    }
    // The old index is the last tie-break here, so indices are renumbered only after the sort.
    std::stable_sort(results.begin(), results.end(), Before);
    for (std::size_t i = 0; i < results.size(); ++i)
        results[i].index = static_cast<int>(i);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* data = GetPointerData(pointerId);
    return data != nullptr && data->pointerEnter;
}

const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
    for (const auto& p : pointers_) {
        if (p->pointerId == pointerId) return p.get();
    }
    return nullptr;
}

PointerEventData& EventSystem::PointerFor(int pointerId) {
    for (auto& p : pointers_) {
        if (p->pointerId == pointerId) return *p;
    }
    // Each state is held through a pointer, so a reference to one stays valid when a handler
    // causes another pointer to be added and the vector grows.
    pointers_.push_back(std::make_unique<PointerEventData>(this));
    pointers_.back()->pointerId = pointerId;
    return *pointers_.back();
}

void EventSystem::HandleEnterExit(PointerEventData& data, SceneObject* newEnter) {
    SceneObject* old = data.pointerEnter.Get();
    if (newEnter == nullptr || old == nullptr) {
        // The list is copied and emptied before any exit event, so a handler that leads back here
        // cannot disturb the loop or make the same exits go out twice. This branch also runs when
        // the old object has been destroyed: its surviving parents are still in the list and get
        // their exit.
        const std::vector<Ref<SceneObject>> hovered = data.hovered;
        data.hovered.clear();
        for (const Ref<SceneObject>& h : hovered)
            ExecuteEvents::Execute(h.Get(), data, &IPointerExitHandler::OnPointerExit);
        data.pointerEnter = nullptr;
        if (newEnter == nullptr) return;
        old = nullptr;
    }
    if (old == newEnter) return;
    // The nearest object above both stays entered; everything below it on the old side is left.
    SceneObject* common = nullptr;
    // Moving from button A to button B under one panel finds the panel as the common object: A is
    // left, B is entered, and the panel gets neither event. With no common object both walks run
    // up to the root.
    for (SceneObject* a = old; a != nullptr && common == nullptr; a = ParentOf(a)) {
        if (newEnter->GetTransform().IsChildOf(a->GetTransform())) common = a;
    }
    for (SceneObject* a = old; a != nullptr && a != common; a = ParentOf(a)) {
        ExecuteEvents::Execute(a, data, &IPointerExitHandler::OnPointerExit);
        // Entries whose object is gone are dropped along with the one just left.
        std::erase_if(data.hovered, [a](const Ref<SceneObject>& h) { return h.Get() == a || h.IsAbsent(); });
    }
    data.pointerEnter = newEnter;
    for (SceneObject* a = newEnter; a != nullptr && a != common; a = ParentOf(a)) {
        ExecuteEvents::Execute(a, data, &IPointerEnterHandler::OnPointerEnter);
        data.hovered.emplace_back(a);
    }
}

void EventSystem::UpdateHover(PointerEventData& data) {
    RaycastAll(data, raycastScratch_);
    data.pointerCurrentRaycast.Clear();
    for (const RaycastResult& r : raycastScratch_) {
        if (r.IsValid()) {
            data.pointerCurrentRaycast = r;
            break;
        }
    }
    // The chosen hit has been copied into the pointer's data, so the scratch list is emptied
    // before handlers run.
    raycastScratch_.clear();
    HandleEnterExit(data, data.pointerCurrentRaycast.GameObject());
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    SceneObject* drag = data.pointerDrag.Get();
    if (drag == nullptr || !data.IsPointerMoving()) return;
    if (!data.dragging) {
        // Squared lengths avoid a square root. The distance is measured straight from the press
        // point: with the default of 10, an offset of (6, 8) gives 100 >= 100 and begins the drag.
        const float threshold = static_cast<float>(pixelDragThreshold_);
        if (!data.useDragThreshold ||
            (data.position - data.pressPosition).SqrMagnitude() >= threshold * threshold) {
            // Sent before the flag is set, so begin-drag handlers still see dragging as false.
            ExecuteEvents::Execute(drag, data, &IBeginDragHandler::OnBeginDrag);
            data.dragging = true;
        }
    }
    if (!data.dragging) return;
    // When the drag belongs to another object than the press, such as a list dragged by a button
    // in it, the pressed object gets its pointer-up now and can no longer be clicked.
    if (data.pointerPress.Get() != drag) {
        ExecuteEvents::Execute(data.pointerPress.Get(), data, &IPointerUpHandler::OnPointerUp);
        data.eligibleForClick = false;
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    // Read again from the reference because the handlers above may have destroyed the object; null
    // is ignored.
    ExecuteEvents::Execute(data.pointerDrag.Get(), data, &IDragHandler::OnDrag);
}

void EventSystem::PointerDown(int pointerId, Vector2 position, PointerButton button) {
    PointerEventData& data = PointerFor(pointerId);
    data.Reset();
    data.button = button;
    data.position = position;
    data.delta = Vector2::Zero;
    // Hover is settled first, so enter events come before pointer-down.
    UpdateHover(data);
    SceneObject* current = data.pointerCurrentRaycast.GameObject();
    data.eligibleForClick = true;
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = position;
    data.pointerPressRaycast = data.pointerCurrentRaycast;

    // Pressing elsewhere than the selected object lets go of the selection.
    if (selected_ && ExecuteEvents::GetEventHandler<ISelectHandler>(current) != selected_.Get()) {
        // A press on empty space has no select handler, so it clears the selection too.
        SetSelectedGameObject(nullptr);
    }
    SceneObject* pressed =
        ExecuteEvents::ExecuteHierarchy(current, data, &IPointerDownHandler::OnPointerDown);
    // An object that takes only clicks still has to be recorded as pressed, because the release
    // compares the pressed object with the click handler. If a child took pointer-down and its
    // parent handles clicks, the two differ and no click follows.
    if (pressed == nullptr) pressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    const float now = Time::RealTime();
    // Time runs from press to press: presses on one object at 1.0, 1.2 and 1.6 seconds count 1, 2
    // and 1, as the last gap is 0.4. Pointer-down handlers have already run and saw the earlier
    // count.
    data.clickCount =
        pressed != nullptr && pressed == data.lastPress.Get() && now - data.clickTime < kDoubleClickSeconds
            ? data.clickCount + 1
            : 1;
    data.clickTime = now;
    data.pointerPress = pressed;
    data.rawPointerPress = current;
    data.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(current);
    if (data.pointerDrag) {
        ExecuteEvents::Execute(data.pointerDrag.Get(), data,
                               &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
}

void EventSystem::PointerMove(int pointerId, Vector2 position) {
    PointerEventData& data = PointerFor(pointerId);
    // Must be computed before the stored position is overwritten.
    data.delta = position - data.position;
    data.position = position;
    UpdateHover(data);
    ProcessDrag(data);
}

void EventSystem::PointerUp(int pointerId, Vector2 position, bool cancelled) {
    PointerEventData& data = PointerFor(pointerId);
    data.delta = position - data.position;
    data.position = position;
    UpdateHover(data);
    // A release that itself lands past the threshold still begins the drag here, so begin and drag
    // events precede drop and end-drag.
    ProcessDrag(data);
    SceneObject* current = data.pointerCurrentRaycast.GameObject();
    SceneObject* pressed = data.pointerPress.Get();
    ExecuteEvents::Execute(pressed, data, &IPointerUpHandler::OnPointerUp);
    SceneObject* clickHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(current);
    if (!cancelled && pressed != nullptr && pressed == clickHandler && data.eligibleForClick) {
        ExecuteEvents::Execute(pressed, data, &IPointerClickHandler::OnPointerClick);
    } else if (!cancelled && data.dragging && data.pointerDrag) {
        ExecuteEvents::ExecuteHierarchy(current, data, &IDropHandler::OnDrop);
    }
    // Null when a drag took the press away, so the next press counts as a first click.
    data.lastPress = pressed;
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    // End-drag follows any drop and is sent for a cancelled pointer as well, so the dragged object
    // can clean up.
    if (data.dragging && data.pointerDrag)
        ExecuteEvents::Execute(data.pointerDrag.Get(), data, &IEndDragHandler::OnEndDrag);
    data.dragging = false;
    data.pointerDrag = nullptr;
    // A lifted finger is over nothing any more; its data stays for counting quick taps.
    if (pointerId != kMousePointerId) HandleEnterExit(data, nullptr);
}

void EventSystem::ProcessInput() {
    const int touches = Input::TouchCount();
    for (int i = 0; i < touches; ++i) {
        const Touch t = Input::GetTouch(i);
        switch (t.phase) {
            case TouchPhase::Began:
                PointerDown(t.fingerId, t.position);
                break;
            case TouchPhase::Moved:
                PointerMove(t.fingerId, t.position);
                break;
            case TouchPhase::Stationary:
                break;
            case TouchPhase::Ended:
                PointerUp(t.fingerId, t.position, false);
                break;
            case TouchPhase::Canceled:
                PointerUp(t.fingerId, t.position, true);
                break;
        }
    }
    // While any touch is reported the mouse is not read, and its last position stays as it was.
    if (touches > 0) return;
    const Vector3 mouse = Input::MousePosition();
    const Vector2 position(mouse.x, mouse.y);
    const bool moved = !(position == lastMousePosition_);
    const bool down = Input::GetMouseButtonDown(0);
    const bool up = Input::GetMouseButtonUp(0);
    // Until the mouse does something there may be none: no hover at the corner of the screen.
    mouseSeen_ = mouseSeen_ || moved || down || up;
    lastMousePosition_ = position;
    if (!mouseSeen_) return;
    // A press carries its own position and updates hover, so it needs no separate move. Press and
    // release in one frame are both handled, in that order.
    if (down) {
        PointerDown(kMousePointerId, position);
    } else if (moved) {
        PointerMove(kMousePointerId, position);
    }
    if (up) PointerUp(kMousePointerId, position);
}

void EventSystem::ReleaseAllPointers() {
    std::vector<int> ids;
    for (const auto& p : pointers_)
        ids.push_back(p->pointerId);
    // Handlers may add or remove pointers, so the loop goes over copied ids and looks each one up
    // again.
    for (int id : ids) {
        const PointerEventData* data = GetPointerData(id);
        if (data == nullptr) continue;
        if (data->pointerPress || data->dragging) {
            PointerUp(id, data->position, true);
        }
        // Releasing a finger already clears its hover, but the mouse and unpressed pointers still
        // need it; a repeat finds an empty list and sends nothing.
        if (PointerEventData* left = const_cast<PointerEventData*>(GetPointerData(id)))
            HandleEnterExit(*left, nullptr);
    }
    std::erase_if(pointers_, [](const auto& p) { return p->pointerId != kMousePointerId; });
}

REGISTER_COMPONENT(EventSystem, "EventSystem") {
    type.Doc("The event system: turns touches and the mouse into UI events for the objects under the pointer, keeps the selected object, and sends submit events.");
    type.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold_);
}

}  // namespace engine
