/*
 * Turns anchors, pivot, size delta and anchored position into a rectangle and into the Transform's
 * local position. Sizes are computed on demand by climbing to the parent's rectangle, while
 * positions are pushed down the tree by ApplyTree. The Transform can also be moved directly, so
 * the last written position is remembered and Sync turns any difference back into an anchored
 * position. Setters that change anchors, pivot or size therefore sync first, then change the
 * field, then lay out the subtree and notify the canvas.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"

namespace engine {

namespace {

// Interpolates each axis by its own factor, since a pivot may differ in x and y.
Vector2 Lerp2(Vector2 a, Vector2 b, Vector2 t) {
    return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

Vector2 Times(Vector2 a, Vector2 b) {
    return {a.x * b.x, a.y * b.y};
}

}  // namespace

RectTransform::RectTransform() {
    anchoredPosition_.owner = this;
}

bool RectTransform::IsDrivenByCanvas() const {
    const Canvas* canvas = GetSceneObject().GetComponent<Canvas>();
    return canvas != nullptr && canvas->Enabled() && canvas->DrivesRect();
}

RectTransform* RectTransform::ParentRectTransform() const {
    const Transform* parent = GetTransform().Parent();
    return parent != nullptr ? parent->GetSceneObject().GetComponent<RectTransform>() : nullptr;
}

Rect RectTransform::ParentRect() const {
    const RectTransform* parent = ParentRectTransform();
    return parent != nullptr ? parent->GetRect() : Rect();
}

Rect RectTransform::RectIn(const Rect& parent) const {
    Vector2 size = sizeDelta_;
    if (IsDrivenByCanvas()) {
        size = GetSceneObject().GetComponent<Canvas>()->RootSize();
    } else if (ParentRectTransform() != nullptr) {
        size = Times(parent.Size(), anchorMax_ - anchorMin_) + sizeDelta_;
    }
    return Rect(Vector2(-pivot_.x * size.x, -pivot_.y * size.y), size);
}

Rect RectTransform::GetRect() const {
    return RectIn(ParentRect());
}

// The result is in the parent's own space, the same space as the local position. For a 200 wide
// parent with pivot 0.5, anchors 0..1 and an own pivot of 0.25, x is -100 + 200 * 0.25 = -50.
Vector2 RectTransform::ReferencePoint(const Rect& parent) const {
    return parent.Position() + Times(parent.Size(), Lerp2(anchorMin_, anchorMax_, pivot_));
}

void RectTransform::Sync(const Rect& parent) const {
    // Before the first placement the local position did not come from the layout, so it must not
    // replace the authored anchored position.
    if (!placed_) return;
    const Vector3 local = GetTransform().LocalPosition();
    const Vector2 now(local.x, local.y);
    // An unchanged local position keeps the anchored position even when the parent has been
    // resized; that is what lets Apply move the object along with its parent.
    if (now.x == lastWritten_.x && now.y == lastWritten_.y) return;
    anchoredPosition_.value = now - ReferencePoint(parent);
    lastWritten_ = now;
}

void RectTransform::Apply(const Rect& parent) {
    if (IsDrivenByCanvas()) return;
    // Adopts an outside move before writing; otherwise the next layout would put the object back
    // where it was.
    Sync(parent);
    Transform& t = GetTransform();
    const Vector3 local = t.LocalPosition();
    const Vector2 placed = ReferencePoint(parent) + anchoredPosition_.value;
    // Only x and y belong to the layout; z is kept, and an unchanged position is not written
    // again.
    if (placed.x != local.x || placed.y != local.y) t.SetLocalPosition(Vector3(placed.x, placed.y, local.z));
    lastWritten_ = placed;
    placed_ = true;
}

// Runs from the top down because each child is laid out in its parent's rectangle; passing that
// down saves climbing the ancestors for every child. The descent stops at a child without a
// RectTransform.
void RectTransform::ApplyTree(const Rect& parent) {
    Apply(parent);
    const Rect own = RectIn(parent);
    for (Transform* child : GetTransform().Children()) {
        if (RectTransform* r = child->GetSceneObject().GetComponent<RectTransform>()) r->ApplyTree(own);
    }
}

void RectTransform::Changed() {
    ApplyTree();
    Canvas::NotifyLayoutChanged();
}

Vector2 RectTransform::AnchoredPosition() const {
    Sync();
    return anchoredPosition_.value;
}

void RectTransform::SetAnchoredPosition(Vector2 position) {
    anchoredPosition_.value = position;
    placed_ = false;  // the new value wins over whatever the Transform holds
    // Children need no new layout here: their positions are relative to this object, and its size
    // has not changed.
    Apply(ParentRect());
    Canvas::NotifyLayoutChanged();
}

void RectTransform::SetAnchorMin(Vector2 anchor) {
    Sync();
    anchorMin_ = anchor;
    Changed();
}

void RectTransform::SetAnchorMax(Vector2 anchor) {
    // Must come before the anchor changes, because an outside move has to be measured from the
    // reference point it was made against. The pivot setter depends on the same order.
    Sync();
    anchorMax_ = anchor;
    Changed();
}

void RectTransform::SetPivot(Vector2 pivot) {
    Sync();
    pivot_ = pivot;
    Changed();
}

void RectTransform::SetSizeDelta(Vector2 sizeDelta) {
    Sync();
    sizeDelta_ = sizeDelta;
    Changed();
}

Vector2 RectTransform::OffsetMin() const {
    return AnchoredPosition() - Times(sizeDelta_, pivot_);
}

// Moves the lower-left corner and leaves the upper-right one in place. With pivot 0.5, size 100
// and position 0, going from -50 to -30 gives size 80 and position 10, so the far edge stays at
// 50.
void RectTransform::SetOffsetMin(Vector2 offset) {
    const Vector2 change = offset - OffsetMin();
    sizeDelta_ -= change;
    SetAnchoredPosition(AnchoredPosition() + Times(change, Vector2::One - pivot_));
    Changed();
}

Vector2 RectTransform::OffsetMax() const {
    return AnchoredPosition() + Times(sizeDelta_, Vector2::One - pivot_);
}

void RectTransform::SetOffsetMax(Vector2 offset) {
    const Vector2 change = offset - OffsetMax();
    sizeDelta_ += change;
    SetAnchoredPosition(AnchoredPosition() + Times(change, pivot_));
    Changed();
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    Sync();
    const int i = axis == RectAxis::Horizontal ? 0 : 1;
    const Vector2 parentSize = ParentRect().Size();
    // Solves the size formula of RectIn for the delta: a size of 150 across a 200 wide parent with
    // anchors 0..1 needs 150 - 200 = -50.
    sizeDelta_[i] = size - parentSize[i] * (anchorMax_[i] - anchorMin_[i]);
    Changed();
}

void RectTransform::SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size) {
    const int i = edge == RectEdge::Left || edge == RectEdge::Right ? 0 : 1;
    const bool fromEnd = edge == RectEdge::Right || edge == RectEdge::Top;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    anchorMin_[i] = anchor;
    anchorMax_[i] = anchor;
    sizeDelta_[i] = size;
    // Reading this after the anchors change is fine: the changed axis is overwritten next, and the
    // other axis still has its old anchors.
    Vector2 position = AnchoredPosition();
    // Finds the pivot from the chosen edge. For the right edge, inset 10, size 100 and pivot 0.5
    // give -10 - 50 = -60, which puts the right side at -10.
    position[i] = fromEnd ? -inset - size * (1.0f - pivot_[i]) : inset + size * pivot_[i];
    SetAnchoredPosition(position);
    Changed();
}

void RectTransform::GetLocalCorners(Vector3 (&corners)[4]) const {
    const Rect r = GetRect();
    corners[0] = Vector3(r.XMin(), r.YMin(), 0);
    corners[1] = Vector3(r.XMin(), r.YMax(), 0);
    corners[2] = Vector3(r.XMax(), r.YMax(), 0);
    corners[3] = Vector3(r.XMax(), r.YMin(), 0);
}

void RectTransform::GetWorldCorners(Vector3 (&corners)[4]) const {
    GetLocalCorners(corners);
    const Matrix4x4 toWorld = GetTransform().LocalToWorldMatrix();
    for (Vector3& c : corners)
        c = toWorld.MultiplyPoint3x4(c);
}

void RectTransform::ForceUpdateRectTransforms() {
    ApplyTree();
    Canvas::NotifyLayoutChanged();
}

void RectTransform::Awake() {
    placed_ = false;  // the authored anchored position places the object
    ApplyTree();
}

Json FieldTraits<RectAnchoredPosition>::Write(const RectAnchoredPosition& v) {
    return FieldTraits<Vector2>::Write(v.owner != nullptr ? v.owner->AnchoredPosition() : v.value);
}

void FieldTraits<RectAnchoredPosition>::Copy(RectAnchoredPosition& dst, const RectAnchoredPosition& src,
                                             CloneContext&) {
    // The owner is deliberately left alone: each RectTransform sets it to itself on construction,
    // and copying it would make the copy report the source's position.
    dst.value = src.owner != nullptr ? src.owner->AnchoredPosition() : src.value;
}

REGISTER_ENUM(RectAxis, "RectAxis") {
    type.Doc("An axis of a layout rectangle.")
        .Value("Horizontal", RectAxis::Horizontal)
        .Value("Vertical", RectAxis::Vertical);
}

REGISTER_COMPONENT(RectTransform, "RectTransform") {
    type.Doc("The rectangle a UI object occupies, placed relative to its parent's rectangle.");
    type.Field("anchorMin", &RectTransform::anchorMin_)
        .Field("anchorMax", &RectTransform::anchorMax_)
        .Field("pivot", &RectTransform::pivot_)
        .Field("anchoredPosition", &RectTransform::anchoredPosition_)
        .Field("sizeDelta", &RectTransform::sizeDelta_);
}

}  // namespace engine
