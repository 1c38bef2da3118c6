/*
 * Registers the press and release hooks by name for reflection. The handlers in the header invoke
 * them directly, so no pointer event passes through here.
 */
#include "toolkit/ui/PointerEventsCoordinator.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

REGISTER_COMPONENT(PointerEventsCoordinator, "Corvane.Utilities.UI.PointerEventsCoordinator") {
    type.Doc("Runs hooks when a pointer is pressed and released on its UI object.")
        .Field("PointerDownEvent", &PointerEventsCoordinator::PointerDownEvent)
        .Field("PointerUpEvent", &PointerEventsCoordinator::PointerUpEvent);
}

}  // namespace Corvane::Utilities::UI
