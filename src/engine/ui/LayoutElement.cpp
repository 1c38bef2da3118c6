/*
 * Registers the layout element's fields with the reflection system under their content names; the
 * values themselves are plain data held in the header, where a size of -1 is the unset default.
 */
#include "engine/ui/LayoutElement.h"

namespace engine {

REGISTER_COMPONENT(LayoutElement, "LayoutElement") {
    type.Doc("Sizes a UI object asks a layout for: minimum, preferred and flexible width and height.");
    type.Field("ignoreLayout", &LayoutElement::ignoreLayout_)
        .Field("minWidth", &LayoutElement::minWidth_)
        .Field("minHeight", &LayoutElement::minHeight_)
        .Field("preferredWidth", &LayoutElement::preferredWidth_)
        .Field("preferredHeight", &LayoutElement::preferredHeight_)
        .Field("flexibleWidth", &LayoutElement::flexibleWidth_)
        .Field("flexibleHeight", &LayoutElement::flexibleHeight_)
        .Field("layoutPriority", &LayoutElement::layoutPriority_);
}

}  // namespace engine
