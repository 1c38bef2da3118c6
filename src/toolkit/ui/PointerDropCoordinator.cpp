/*
 * Registers the drop hook by name for reflection; the handler in the header invokes it directly
 * with the event data.
 */
#include "toolkit/ui/PointerDropCoordinator.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

REGISTER_COMPONENT(PointerDropCoordinator, "Corvane.Utilities.UI.PointerDropCoordinator") {
    type.Doc("Runs a hook when something is dropped on its UI object.")
        .Field("DroppedEvent", &PointerDropCoordinator::DroppedEvent);
}

}  // namespace Corvane::Utilities::UI
