/*
 * Registers the type by name without any fields, as its functions are static.
 */
#include "toolkit/core/RealTime.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

REGISTER_COMPONENT(RealTime, "Corvane.Utilities.RealTime") {
    type.Doc("Real (unscaled) time for code.");
}

}  // namespace Corvane::Utilities
