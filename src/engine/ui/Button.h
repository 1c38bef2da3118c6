#pragma once
// A button: a click (a press released over it, or a submit) runs its `onClick` hook — the
// authored calls, then the listeners added in code — when the button takes input (see
// Selectable::IsInteractable).

#include "engine/events/EventHook.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Selectable.h"

namespace engine {

class Button final : public Selectable, public IPointerClickHandler, public ISubmitHandler {
    REFLECTED_TYPE(Button);

public:
    // Runs on every click that the button takes.
    EventHook<> onClick;

    void OnPointerClick(PointerEventData& data) override;
    void OnSubmit(BaseEventData& data) override;

private:
    void Press();
};

}  // namespace engine
