/*
 * Registers the three drag hooks by name for reflection. The handlers in the header invoke them
 * directly, so no drag passes through this code.
 */
#include "toolkit/ui/PointerDragCoordinator.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

REGISTER_COMPONENT(PointerDragCoordinator, "Corvane.Utilities.UI.PointerDragCoordinator") {
    type.Doc("Runs hooks when a drag on its UI object begins, moves and ends.")
        .Field("DragBegun", &PointerDragCoordinator::DragBegun)
        .Field("DragContinued", &PointerDragCoordinator::DragContinued)
        .Field("DragEnded", &PointerDragCoordinator::DragEnded);
}

}  // namespace Corvane::Utilities::UI
