#pragma once
// The in-world panel that asks the child to clap: a flip-book of clapping hands inside a popup
// frame. Showing it stretches the frame tall and thin and settles it at full size while the
// whole panel fades in; hiding it does the same towards nothing while the panel fades out. The
// clap scene's hooks call Show and InstantShow.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"

namespace Corvane::Brambleton {

class ClapPopup : public engine::Component {
    REFLECTED_TYPE(ClapPopup);

public:
    // Animates the popup in (or out). A request while a fade runs only restarts the frames (when
    // showing); the fade itself is not interrupted.
    void Show(bool show);
    // Jumps to shown (or hidden) at once, stopping the frames and the fade; the frame's scale stays.
    void InstantShow(bool show);

    bool IsFading() const { return fade.IsRunning(); }
    bool IsAnimatingImage() const { return imageAnimation.IsRunning(); }

protected:
    void Awake() override;

private:
    // Cycles the clap image through the sequence, one sprite every `secondsPerImage` of game time.
    engine::Routine AnimateImage();
    // Scales the frame in (or out) and fades the panel's alpha over `fadeTime`.
    engine::Routine FadeCanvas(bool fadeIn);
    void ShowNextSprite();
    void OnStretchFinished();
    void OnFadeFinished() { fadeFinished = true; }

    engine::Ref<engine::Image> clapImage;
    engine::Ref<engine::Image> popupImage;
    std::vector<engine::Ref<engine::Sprite>> animationSequence;
    float fadeTime = 0.6f;
    float secondsPerImage = 0.2f;
    engine::Ref<engine::PanelGroup> canvas;
    engine::RoutineHandle imageAnimation;
    engine::RoutineHandle fade;
    float settleScale = 1;      // where the frame settles after its stretch: 1 shown, 0 hidden
    bool fadeFinished = false;  // set by the alpha tween's finish
    bool warnedEmpty = false;
};

}  // namespace Corvane::Brambleton
