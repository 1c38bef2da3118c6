/*
 * Presses a button by sending its scene object a submit event, so the object's own submit handler
 * does the work and no click is simulated.
 */
#include "shell/BackKey.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ExecuteEvents.h"

namespace Corvane::Utilities {

void BackKey::Submit(engine::Button& target) {
    engine::PointerEventData data(engine::EventSystem::Current());
    engine::ExecuteEvents::Execute(&target.GetSceneObject(), data, &engine::ISubmitHandler::OnSubmit);
}

}  // namespace Corvane::Utilities
