/*
 * Writes the text chosen by the inherited TextToShow onto a UI text. OnLocalize offers it the
 * display's current content, and SetValue puts the result on the same display.
 */
#include "localization/UILocalize.h"

#include "engine/core/SceneObject.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Text.h"

namespace Corvane::Utilities::Localization {

engine::Text* UILocalize::Label() const {
    if (engine::Text* text = label.Get()) return text;
    return GetSceneObject().GetComponent<engine::Text>();
}

void UILocalize::SetValue(std::string_view text) {
    engine::Text* display = Label();
    if (text.empty() || display == nullptr) return;
    display->SetText(std::string(text));
}

void UILocalize::OnLocalize() {
    const engine::Text* display = Label();
    // The content is read before SetValue replaces it, because the authored text can itself be the
    // key. A null pointer stands for having no display to read from, in which case SetValue
    // changes nothing either.
    if (const auto text = TextToShow(display != nullptr ? &display->GetText() : nullptr)) SetValue(*text);
}

REGISTER_COMPONENT(UILocalize, "Corvane.Utilities.Localization.UILocalize") {
    type.Doc("Shows a key of the language table on a plain UI text, in the current language.")
        .Field("label", &UILocalize::label)
        .Field("key", &UILocalize::key)
        .State("mStarted", &UILocalize::mStarted)
        .Operation("OnLocalize", &UILocalize::OnLocalize)
        .Operation("AddToLocalizationEvents", &UILocalize::AddToLocalizationEvents)
        .Operation("RemoveFromLocalizationEvents", &UILocalize::RemoveFromLocalizationEvents);
}

}  // namespace Corvane::Utilities::Localization
