/*
 * Registers the component under its qualified name and exposes its three hooks as reflected
 * fields, which makes them reachable by name through the type registry.
 */
#include "toolkit/core/ContactReactor2D.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

REGISTER_COMPONENT(ContactReactor2D, "Corvane.Utilities.ContactReactor2D") {
    type.Doc("Runs hooks when 2D contacts of its object begin, continue and end.")
        .Field("triggerEntered", &ContactReactor2D::triggerEntered)
        .Field("triggerStayed", &ContactReactor2D::triggerStayed)
        .Field("triggerExited", &ContactReactor2D::triggerExited);
}

}  // namespace Corvane::Utilities
