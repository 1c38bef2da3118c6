#pragma once
// Draws a coloured outline around an object while it is looked at, fading in with the gaze
// time, and fires authored lists when a gaze starts, every frame once it has lasted
// timerToMaxOutline, and when it ends. The outline is made of copies of the object's
// renderers that an outline shader inflates, each sitting on its source as its child.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "gaze/LookableObject.h"

namespace engine {
class Material;
class Renderer;
class SceneObject;
}  // namespace engine

namespace Corvane::Brambleton {

class LookTriggeredOutline : public LookableObject {
    REFLECTED_TYPE(LookTriggeredOutline);

public:
    bool IsOutlineEnabled() const { return isOutlineEnabled; }
    void SetOutlineEnabled(bool enabled) { isOutlineEnabled = enabled; }
    bool IsOutLineOn() const { return isOutLineOn; }
    // Whether the current gaze has lasted timerToMaxOutline.
    bool OutlineTimerCompleted() const { return Timer() >= timerToMaxOutline; }
    // The outline copies, each with the object it sits on; empty until made.
    const std::vector<std::pair<engine::Ref<engine::Renderer>, engine::Ref<engine::SceneObject>>>&
    OutlineCopies() const {
        return outlineGO;
    }

    // Colour and inflation properties the outline shader provides.
    static constexpr const char* ShaderColorName = "_OutlineColor";
    static constexpr const char* ShaderScaleName = "_ScaleFactor";

protected:
    void Start() override;
    // Shows or hides the copies (made first when missing), always starting invisible.
    virtual void ActivateOutline(bool enabled);
    // Makes the copies once: one per active renderer of this object's hierarchy.
    virtual void CreateOutline();

    std::vector<std::pair<engine::Ref<engine::Renderer>, engine::Ref<engine::SceneObject>>> outlineGO;
    bool isOutLineOn = false;

private:
    void OutlineFollow();
    void FireStartsBeingVisibleEvent();
    void FireCompletelyVisibleEvent(float gazeTime);
    void FireDisableEvent();
    void SetCopyColor(engine::Renderer& copy, float alpha) const;
    static void FireAll(std::vector<LookEvent>& events);

    bool isOutlineEnabled = true;
    engine::Color outlineColor = engine::Color::White;
    engine::Ref<engine::Material> outlineMaterial;
    float scaleFactor = 1.015f;
    float timerToMaxOutline = 0.8f;
    std::vector<LookEvent> OnOutlineStartsBeingVisible;
    std::vector<LookEvent> OnOutlineCompletelyVisible;
    std::vector<LookEvent> OnOutlineDisable;
    float maxOutlineAlpha = 1;
    bool copiesMade = false;
    bool warnedNoMaterial = false;
};

}  // namespace Corvane::Brambleton
