#pragma once
// The UI events a component can receive. A component implements the interface of each event it
// wants (class Knob : public engine::Component, public engine::IDragHandler); the event system
// finds receivers among the enabled components of the object an event is for.

#include "engine/ui/EventData.h"

namespace engine {

class IEventSystemHandler {
public:
    virtual ~IEventSystemHandler() = default;
};

// The pointer came over the object (or a child of it).
class IPointerEnterHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerEnter(PointerEventData& data) = 0;
};
// The pointer left the object and its children.
class IPointerExitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerExit(PointerEventData& data) = 0;
};
// A press began over the object.
class IPointerDownHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerDown(PointerEventData& data) = 0;
};
// The press the object took ended (wherever the pointer is).
class IPointerUpHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerUp(PointerEventData& data) = 0;
};
// A press began and ended over the object without becoming a drag.
class IPointerClickHandler : public virtual IEventSystemHandler {
public:
    virtual void OnPointerClick(PointerEventData& data) = 0;
};
// A press over the object may turn into a drag.
class IInitializePotentialDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnInitializePotentialDrag(PointerEventData& data) = 0;
};
// A press moved past the drag threshold.
class IBeginDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnBeginDrag(PointerEventData& data) = 0;
};
// The pointer moved during a drag.
class IDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrag(PointerEventData& data) = 0;
};
// A drag ended.
class IEndDragHandler : public virtual IEventSystemHandler {
public:
    virtual void OnEndDrag(PointerEventData& data) = 0;
};
// A drag ended over this object.
class IDropHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDrop(PointerEventData& data) = 0;
};
// The scroll wheel moved over the object.
class IScrollHandler : public virtual IEventSystemHandler {
public:
    virtual void OnScroll(PointerEventData& data) = 0;
};
// The object was submitted (pressed by the submit key, the back key helpers, or a scenario click).
class ISubmitHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSubmit(BaseEventData& data) = 0;
};
// The cancel key was pressed while the object was selected.
class ICancelHandler : public virtual IEventSystemHandler {
public:
    virtual void OnCancel(BaseEventData& data) = 0;
};
// The object became the selected one.
class ISelectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnSelect(BaseEventData& data) = 0;
};
// The object stopped being the selected one.
class IDeselectHandler : public virtual IEventSystemHandler {
public:
    virtual void OnDeselect(BaseEventData& data) = 0;
};

}  // namespace engine
