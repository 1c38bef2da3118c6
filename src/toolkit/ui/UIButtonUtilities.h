#pragma once
// Null-safe helpers for buttons: their label, colours and interactable state.

#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/ui/Button.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"

namespace Corvane::Utilities::UI {

class UIButtonUtilities {
public:
    // The first plain UI text in the button or below it; null without one.
    static engine::Text* GetText(const engine::Button* button) {
        return button != nullptr ? button->GetComponentInChildren<engine::Text>() : nullptr;
    }
    // Sets the label, and its colour unless the colour is (almost) all zero.
    static void SetText(const engine::Button* button, const std::string& text, engine::Color colour) {
        engine::Text* label = GetText(button);
        if (label == nullptr) return;
        label->SetText(text);
        const float size =
            colour.r * colour.r + colour.g * colour.g + colour.b * colour.b + colour.a * colour.a;
        if (size >= 1e-10f) label->SetColor(colour);
    }
    // Shows or hides the button, gives it a normal (and highlighted) colour and a label.
    static void Setup(engine::Button* button, bool active, const std::string& text, engine::Color normalColor,
                      engine::Color textColor) {
        if (button == nullptr) return;
        button->GetSceneObject().SetActive(active);
        engine::ColorBlock colors = button->Colors();
        colors.normalColor = normalColor;
        colors.highlightedColor = normalColor;
        button->SetColors(colors);
        SetText(button, text, textColor);
    }
    static void SetInteractable(engine::Selectable* control, bool interactable) {
        if (control != nullptr) control->SetInteractable(interactable);
    }
    template <class T>
    static void SetInteractable(const std::vector<T*>* controls, bool interactable) {
        if (controls == nullptr) return;
        for (T* control : *controls)
            SetInteractable(control, interactable);
    }
};

}  // namespace Corvane::Utilities::UI
