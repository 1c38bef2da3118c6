#pragma once
// A scroll view: a content rectangle moved within a viewport rectangle (its own when none is
// set) by dragging, the scroll wheel, or its normalised position.
//
// The normalised position along an axis is 0 when the content's lower (or left) edge meets the
// viewport's and 1 when its upper (or right) edge does: vertical 1 shows the top. Content no
// larger than the viewport reads 0 or 1 by which side it sits on. `onValueChanged` runs with
// the new normalised position after the content moved.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/EventHook.h"
#include "engine/math/Vector2.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class ScrollMovementType : std::uint8_t { Unrestricted, Elastic, Clamped };

class ScrollRect final : public Component,
                         public IInitializePotentialDragHandler,
                         public IBeginDragHandler,
                         public IDragHandler,
                         public IEndDragHandler,
                         public IScrollHandler {
    REFLECTED_TYPE(ScrollRect);

public:
    EventHook<Vector2> onValueChanged;

    RectTransform* Content() const { return content_.Get(); }
    void SetContent(RectTransform* content) { content_ = content; }
    // The viewport set, or this object's own rectangle.
    RectTransform* Viewport() const;
    void SetViewport(RectTransform* viewport) { viewport_ = viewport; }
    bool Horizontal() const { return horizontal_; }
    void SetHorizontal(bool on) { horizontal_ = on; }
    bool Vertical() const { return vertical_; }
    void SetVertical(bool on) { vertical_ = on; }
    ScrollMovementType MovementType() const { return movementType_; }
    void SetMovementType(ScrollMovementType type) { movementType_ = type; }
    float ScrollSensitivity() const { return scrollSensitivity_; }
    void SetScrollSensitivity(float s) { scrollSensitivity_ = s; }

    Vector2 NormalizedPosition() const {
        return {HorizontalNormalizedPosition(), VerticalNormalizedPosition()};
    }
    void SetNormalizedPosition(Vector2 position);
    float HorizontalNormalizedPosition() const { return NormalizedAlong(0); }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedAlong(value, 0); }
    float VerticalNormalizedPosition() const { return NormalizedAlong(1); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedAlong(value, 1); }

    void OnInitializePotentialDrag(PointerEventData& data) override;
    void OnBeginDrag(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnEndDrag(PointerEventData& data) override;
    void OnScroll(PointerEventData& data) override;

private:
    struct Extent {
        Vector2 viewMin, viewSize, contentMin, contentSize;
    };
    bool Measure(Extent& extent) const;
    float NormalizedAlong(int axis) const;
    void SetNormalizedAlong(float value, int axis);
    // Moves the content by an offset in viewport space, then keeps it in bounds when clamped.
    void MoveContent(Vector2 viewportOffset);
    void Notify(Vector2 before);

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    ScrollMovementType movementType_ = ScrollMovementType::Elastic;
    float scrollSensitivity_ = 1.0f;
    bool dragging_ = false;
    Vector2 dragStartLocal_;
    Vector2 contentStartInView_;
};

}  // namespace engine
