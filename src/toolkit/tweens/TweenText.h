#pragma once
// Reveals a text letter by letter without moving its layout: the hidden rest is already
// there, fully transparent.

#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "toolkit/tweens/Tween.h"

namespace Corvane::Utilities::Tweens {

class TweenText : public Tween {
    REFLECTED_TYPE(TweenText);

public:
    // The label's text; empty without a label.
    std::string Value();
    void SetValue(std::string text);
    void SetEndToCurrentValue() override { to = Value(); }

    // Arms a reveal of `str`; a duration of 0 or less shows it at once.
    static TweenText* Begin(engine::SceneObject* go, float duration, const std::string& str);

    std::string to;

protected:
    void OnEnable() override;
    void OnUpdate(float eased, bool isFinished) override;

private:
    engine::Text* Label();

    std::string pattern = "{0}<color=#00000000>{1}</color>";
    engine::Ref<engine::Text> text;
    bool cached = false;
};

}  // namespace Corvane::Utilities::Tweens
