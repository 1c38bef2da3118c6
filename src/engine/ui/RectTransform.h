#pragma once
// The rectangle a UI object occupies, placed relative to its parent's rectangle. It is a
// component added next to the object's Transform (registered "RectTransform"): the Transform
// still holds the object's placement, and the RectTransform says how that placement follows
// the parent's rectangle.
//
//   anchorMin, anchorMax  corners of the anchor area, as fractions of the parent rectangle
//   pivot                 the point of the own rectangle the position refers to, 0..1
//   anchoredPosition      the pivot's offset from the anchor reference point (the anchor area
//                         interpolated by the pivot)
//   sizeDelta             the size minus the anchor area's size (the size itself when both
//                         anchors coincide)
//
// The rectangle is computed from the parent's RectTransform; a root canvas's rectangle is the
// screen size divided by its scale factor; an object without a RectTransform parent counts as
// a parent of zero size at its origin. The anchored position is what stays fixed when the
// parent changes size: layouts are re-applied when a RectTransform changes, when a canvas
// updates (every frame in the render step, and in Canvas::ForceUpdateCanvases), and when the
// component wakes, which places the object by its authored anchoredPosition. Moving the
// object through its Transform is seen too: the anchored position is re-derived from the
// new local position.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Rect.h"

namespace engine {

class RectTransform;

enum class RectAxis : std::uint8_t { Horizontal, Vertical };
enum class RectEdge : std::uint8_t { Left, Right, Top, Bottom };

// The authored anchored position; reading it back (scenario checks, copies) asks its owner
// for the current value.
struct RectAnchoredPosition {
    const RectTransform* owner = nullptr;
    Vector2 value;
};

class RectTransform final : public Component {
    REFLECTED_TYPE(RectTransform);

public:
    RectTransform();

    Vector2 AnchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 anchor);
    Vector2 AnchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 anchor);
    Vector2 Pivot() const { return pivot_; }
    void SetPivot(Vector2 pivot);
    Vector2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 sizeDelta);
    Vector2 AnchoredPosition() const;
    void SetAnchoredPosition(Vector2 position);
    // The lower-left corner's offset from the lower-left anchor, and the upper-right corner's
    // from the upper-right anchor.
    Vector2 OffsetMin() const;
    void SetOffsetMin(Vector2 offset);
    Vector2 OffsetMax() const;
    void SetOffsetMax(Vector2 offset);

    // The rectangle in the object's own space (the pivot at the origin).
    Rect GetRect() const;
    // The same, laid out in a given parent rectangle (the parent's GetRect()), for walks that
    // already know it.
    Rect RectIn(const Rect& parent) const;
    // The parent's rectangle in the parent's space, as this one is laid out in.
    Rect ParentRect() const;
    // Sets the size along an axis by changing sizeDelta, keeping the anchors.
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    // Anchors the rectangle to one edge of the parent, `inset` from it, `size` across.
    void SetInsetAndSizeFromParentEdge(RectEdge edge, float inset, float size);
    // The corners in own space and in world space: bottom left, top left, top right, bottom right.
    void GetLocalCorners(Vector3 (&corners)[4]) const;
    void GetWorldCorners(Vector3 (&corners)[4]) const;
    // The parent's RectTransform, or null.
    RectTransform* ParentRectTransform() const;
    // Places this object and every RectTransform below it by their anchored positions now.
    void ForceUpdateRectTransforms();

    void Awake() override;

private:
    friend class Canvas;
    friend struct FieldTraits<RectAnchoredPosition>;
    // Whether a canvas drives this rectangle (a root overlay or camera canvas).
    bool IsDrivenByCanvas() const;
    Vector2 ReferencePoint(const Rect& parent) const;
    // Adopts a local position someone else wrote since the last layout.
    void Sync(const Rect& parent) const;
    void Sync() const { Sync(ParentRect()); }
    // Writes the local position from the anchored position.
    void Apply(const Rect& parent);
    // Applies this layout and everything below it; `parent` is the parent's rectangle.
    void ApplyTree(const Rect& parent);
    void ApplyTree() { ApplyTree(ParentRect()); }
    void Changed();

    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100.0f, 100.0f};
    mutable RectAnchoredPosition anchoredPosition_;
    mutable Vector2 lastWritten_;
    mutable bool placed_ = false;  // the local position has been written from the layout
};

template <>
struct FieldTraits<RectAnchoredPosition> {
    static std::string Name() { return "Vector2"; }
    static bool Read(const Json& j, RectAnchoredPosition& out, ReadContext& ctx) {
        return FieldTraits<Vector2>::Read(j, out.value, ctx);
    }
    static Json Write(const RectAnchoredPosition& v);
    static void Copy(RectAnchoredPosition& dst, const RectAnchoredPosition& src, CloneContext&);
    static Json Schema() { return FieldTraits<Vector2>::Schema(); }
};

}  // namespace engine
