/*
 * Publishes the three contact hooks for authoring; the trigger handlers invoke these same fields,
 * so a hook filled through reflection is the one a contact runs.
 */
#include "toolkit/core/TriggerReactor2D.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

REGISTER_COMPONENT(TriggerReactor2D, "Corvane.Utilities.TriggerReactor2D") {
    type.Doc("Runs hooks when 2D trigger contacts of its object begin, continue and end.")
        .Field("triggerEntered", &TriggerReactor2D::triggerEntered)
        .Field("triggerStayed", &TriggerReactor2D::triggerStayed)
        .Field("triggerExited", &TriggerReactor2D::triggerExited);
}

}  // namespace Corvane::Utilities
