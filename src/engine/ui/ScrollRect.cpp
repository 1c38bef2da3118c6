/*
 * Scrolls by shifting the content's anchored position. Dragging, the wheel and the normalised
 * setters each work out an offset in the viewport's local space and pass it to MoveContent, which
 * limits it when clamped and converts it to the space of the content's parent. Measure supplies
 * the extents afresh for each step, so nothing goes stale when either rectangle changes. Movers
 * read the normalised position first and hand it to Notify afterwards. OnDrag does nothing until
 * OnBeginDrag has recorded a starting point.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

RectTransform* ScrollRect::Viewport() const {
    return viewport_ ? viewport_.Get() : GetComponent<RectTransform>();
}

// Returns false when either rectangle is missing, and the extent must not be used then. The
// content is measured by its world corners brought into the viewport's space, so scaled or rotated
// content counts as the upright box around it.
bool ScrollRect::Measure(Extent& e) const {
    const RectTransform* view = Viewport();
    const RectTransform* content = content_.Get();
    if (view == nullptr || content == nullptr) return false;
    const Rect viewRect = view->GetRect();
    e.viewMin = viewRect.Min();
    e.viewSize = viewRect.Size();
    Vector3 corners[4];
    content->GetWorldCorners(corners);
    // The bounds start inside out, so the first corner replaces both.
    Vector2 lo(kInfinity, kInfinity);
    Vector2 hi(-kInfinity, -kInfinity);
    for (const Vector3& c : corners) {
        const Vector3 p = view->GetTransform().InverseTransformPoint(c);
        lo = Vector2::Min(lo, Vector2(p.x, p.y));
        hi = Vector2::Max(hi, Vector2(p.x, p.y));
    }
    e.contentMin = lo;
    e.contentSize = hi - lo;
    return true;
}

float ScrollRect::NormalizedAlong(int axis) const {
    Extent e;
    if (!Measure(e)) return 0;
    // The hidden length is how far the content can travel. With a view from 0 to 100 and content
    // of size 300 starting at -50, it is 200 and the position is (0 + 50) / 200 = 0.25.
    const float hidden = e.contentSize[axis] - e.viewSize[axis];
    // Content that fits leaves no travel to divide by, so the answer is 1 when its lower edge lies
    // below the view's, else 0.
    if (hidden <= 0.001f) return e.viewMin[axis] > e.contentMin[axis] + 0.001f ? 1.0f : 0.0f;
    return (e.viewMin[axis] - e.contentMin[axis]) / hidden;
}

void ScrollRect::SetNormalizedAlong(float value, int axis) {
    Extent e;
    if (!Measure(e)) return;
    const Vector2 before = NormalizedPosition();
    const float hidden = e.contentSize[axis] - e.viewSize[axis];
    // NormalizedAlong solved for the content's edge: with a view starting at 0 and 200 hidden,
    // 0.25 puts the edge at -50. The value is not limited here, so beyond 0 to 1 only clamped
    // movement holds the content back.
    const float wantedMin = e.viewMin[axis] - value * hidden;
    Vector2 offset;
    offset[axis] = wantedMin - e.contentMin[axis];
    // Offsets of 0.01 or less are dropped, with neither a move nor a notification.
    if (std::abs(offset[axis]) <= 0.01f) return;
    MoveContent(offset);
    Notify(before);
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    // Each axis measures, moves and notifies by itself, so changing both can invoke the event
    // twice, the first time with the old vertical position.
    SetNormalizedAlong(position.x, 0);
    SetNormalizedAlong(position.y, 1);
}

void ScrollRect::MoveContent(Vector2 viewportOffset) {
    RectTransform* content = content_.Get();
    const RectTransform* view = Viewport();
    if (content == nullptr || view == nullptr) return;
    if (movementType_ == ScrollMovementType::Clamped) {
        Extent e;
        if (Measure(e)) {
            // With a view from 0 to 100, content of size 300 may start between -200 and 0, so a
            // wanted edge of 20 becomes 0. Content of size 60 has -40 hidden and may start between
            // 0 and 40. The limited edge is then turned back into an offset.
            for (int axis = 0; axis < 2; ++axis) {
                const float min = e.contentMin[axis] + viewportOffset[axis];
                const float hidden = e.contentSize[axis] - e.viewSize[axis];
                // Clamped content keeps covering the view; smaller content keeps inside it.
                const float lowest = hidden > 0 ? e.viewMin[axis] - hidden : e.viewMin[axis];
                const float highest = hidden > 0 ? e.viewMin[axis] : e.viewMin[axis] - hidden;
                viewportOffset[axis] = std::clamp(min, lowest, highest) - e.contentMin[axis];
            }
        }
    }
    // Viewport space to the content's parent space, through the world.
    const Vector3 world =
        view->GetTransform().TransformVector(Vector3(viewportOffset.x, viewportOffset.y, 0));
    // The offset is a displacement, so it is converted as a vector and positions play no part.
    // Content without a parent takes the world offset as it is.
    const Transform* parent = content->GetTransform().Parent();
    const Vector3 local = parent != nullptr ? parent->WorldToLocalMatrix().MultiplyVector(world) : world;
    content->SetAnchoredPosition(content->AnchoredPosition() + Vector2(local.x, local.y));
}

// Compares exactly. Content smaller than the view can move while still reading 0 or 1, and then
// nothing is invoked.
void ScrollRect::Notify(Vector2 before) {
    const Vector2 now = NormalizedPosition();
    if (!(now == before)) onValueChanged.Invoke(now);
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    // Drops any earlier drag, so if OnBeginDrag then turns the gesture down, OnDrag ignores it.
    dragging_ = false;
}

void ScrollRect::OnBeginDrag(PointerEventData& data) {
    const RectTransform* view = Viewport();
    if (data.button != PointerButton::Left || view == nullptr || !content_ || !IsActiveAndEnabled()) return;
    const Canvas* canvas = Canvas::Of(GetSceneObject());
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *view, data.position, canvas != nullptr ? canvas->EventCamera() : nullptr, dragStartLocal_)) {
        return;
    }
    Extent e;
    if (!Measure(e)) return;
    // Pointer and content starts are both kept in the viewport's space, which stays put while the
    // content moves.
    contentStartInView_ = e.contentMin;
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& data) {
    const RectTransform* view = Viewport();
    if (!dragging_ || data.button != PointerButton::Left || view == nullptr || !IsActiveAndEnabled()) return;
    const Canvas* canvas = Canvas::Of(GetSceneObject());
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *view, data.position, canvas != nullptr ? canvas->EventCamera() : nullptr, local)) {
        return;
    }
    Extent e;
    if (!Measure(e)) return;
    // Worked out from the start of the drag, not from the last event, so small errors do not add
    // up. An edge that began at -50 goes to -30 when the pointer has moved from 10 to 30.
    Vector2 wanted = contentStartInView_ + (local - dragStartLocal_);
    // A locked axis asks for the place the content already has, which makes its offset zero.
    if (!horizontal_) wanted.x = e.contentMin.x;
    if (!vertical_) wanted.y = e.contentMin.y;
    const Vector2 before = NormalizedPosition();
    MoveContent(wanted - e.contentMin);
    Notify(before);
}

void ScrollRect::OnEndDrag(PointerEventData& data) {
    if (data.button == PointerButton::Left) dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& data) {
    if (!IsActiveAndEnabled()) return;
    // The product is a distance in viewport units: a vertical delta of 3 at sensitivity 2 moves
    // the content 6 units down after the sign change below.
    Vector2 delta = data.scrollDelta * scrollSensitivity_;
    // Down on the wheel shows what lies further down: the content moves up.
    delta.y = -delta.y;
    if (!horizontal_) delta.x = 0;
    if (!vertical_) delta.y = 0;
    const Vector2 before = NormalizedPosition();
    MoveContent(delta);
    Notify(before);
}

REGISTER_ENUM(ScrollMovementType, "ScrollMovementType") {
    type.Value("Unrestricted", ScrollMovementType::Unrestricted)
        .Value("Elastic", ScrollMovementType::Elastic)
        .Value("Clamped", ScrollMovementType::Clamped);
}

REGISTER_COMPONENT(ScrollRect, "ScrollRect") {
    type.Doc("A scroll view: a content rectangle moved within a viewport rectangle (its own when none is set) by dragging, the scroll wheel, or its normalised position.");
    type.Field("content", &ScrollRect::content_)
        .Field("viewport", &ScrollRect::viewport_)
        .Field("horizontal", &ScrollRect::horizontal_)
        .Field("vertical", &ScrollRect::vertical_)
        .Field("movementType", &ScrollRect::movementType_)
        .Field("scrollSensitivity", &ScrollRect::scrollSensitivity_)
        .Field("onValueChanged", &ScrollRect::onValueChanged)
        .Operation("SetVerticalNormalizedPosition", &ScrollRect::SetVerticalNormalizedPosition)
        .Operation("SetHorizontalNormalizedPosition", &ScrollRect::SetHorizontalNormalizedPosition);
}

}  // namespace engine
