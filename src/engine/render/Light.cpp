/*
 * Registers the light enums' value names and the Light component's fields with the reflection
 * system, under the names that content uses.
 */
#include "engine/render/Light.h"

namespace engine {

REGISTER_ENUM(LightType, "LightType") {
    type.Value("Directional", LightType::Directional)
        .Value("Point", LightType::Point)
        .Value("Spot", LightType::Spot);
}

REGISTER_ENUM(LightShadows, "LightShadows") {
    type.Value("None", LightShadows::None)
        .Value("Hard", LightShadows::Hard)
        .Value("Soft", LightShadows::Soft);
}

REGISTER_COMPONENT(Light, "Light") {
    type.Doc("A light: kind, colour, intensity and reach.");
    // The content name "kind" is bound to type_; the other names match their members without the
    // trailing underscore.
    type.Field("kind", &Light::type_)
        .Field("color", &Light::color_)
        .Field("intensity", &Light::intensity_)
        .Field("range", &Light::range_)
        .Field("spotAngle", &Light::spotAngle_)
        .Field("shadows", &Light::shadows_);
}

}  // namespace engine
