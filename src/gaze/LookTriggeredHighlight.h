#pragma once
// Glows more the longer it is looked at and, once the gaze has lasted
// timerToMaxHighlight, fires its activation events on every frame. The story's
// navigation buttons are of this kind.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "gaze/LookableObject.h"

namespace engine {
class Material;
}

namespace Corvane::Brambleton {

class LookTriggeredHighlight : public LookableObject {
    REFLECTED_TYPE(LookTriggeredHighlight);

public:
    bool IsHighlightEnabled() const { return isHighlightEnabled; }
    void SetHighlightEnabled(bool enabled) { isHighlightEnabled = enabled; }
    bool IsHighlightOn() const { return isHighlightOn; }

    // Material property names the highlighted objects' shader provides.
    static constexpr const char* ShaderEmissionIntensityName = "_Emission_Intensity";
    static constexpr const char* ShaderFresnelName = "_Fresnel";
    static constexpr const char* ShaderSaturationName = "_Saturation";

    bool isHighlightEnabled = true;

protected:
    void Start() override;

private:
    void ActivateHighlight(bool enabled);
    void StartBeingVisibleEvent();
    void CompletelyVisibleEvent(float gazeTime);
    void StopsBeingVisibleEvent();
    void HighlightFollow(float gazeTime);
    static void FireAll(std::vector<LookEvent>& events);

    float startingEmission = 1;
    float maxEmission = 5;
    float fresnelVal = 3.5f;
    float maxSaturation = 2;
    float timerToMaxHighlight = 0.8f;
    std::vector<LookEvent> OnHighlightStartsBeingVisible;
    std::vector<LookEvent> OnHighlightCompletelyVisible;
    std::vector<LookEvent> OnHighlightDisable;
    bool isHighlightOn = false;
    engine::Ref<engine::Material> material;
};

}  // namespace Corvane::Brambleton
