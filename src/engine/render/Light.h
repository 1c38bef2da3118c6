#pragma once
// A light: kind, colour, intensity and reach. Switching the component off switches the light off.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/reflection/Registration.h"

namespace engine {

enum class LightType : std::uint8_t { Directional, Point, Spot };
enum class LightShadows : std::uint8_t { None, Hard, Soft };

class Light final : public Component {
    REFLECTED_TYPE(Light);

public:
    // Directional, point or spot ("kind" in content).
    LightType Kind() const { return type_; }
    void SetKind(LightType type) { type_ = type; }
    engine::Color Color() const { return color_; }
    void SetColor(engine::Color color) { color_ = color; }
    float Intensity() const { return intensity_; }
    // Sets the brightness; negative values become 0.
    void SetIntensity(float intensity) { intensity_ = intensity < 0 ? 0 : intensity; }
    // How far a point or spot light reaches, in units.
    float Range() const { return range_; }
    void SetRange(float range) { range_ = range < 0 ? 0 : range; }
    // The full cone angle of a spot light, in degrees.
    float SpotAngle() const { return spotAngle_; }
    void SetSpotAngle(float degrees) { spotAngle_ = degrees; }
    LightShadows Shadows() const { return shadows_; }
    void SetShadows(LightShadows shadows) { shadows_ = shadows; }

private:
    LightType type_ = LightType::Point;
    engine::Color color_ = engine::Color::White;
    float intensity_ = 1.0f;
    float range_ = 10.0f;
    float spotAngle_ = 30.0f;
    LightShadows shadows_ = LightShadows::None;
};

}  // namespace engine
