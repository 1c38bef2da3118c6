/*
 * Puts translated text on the rich-text label of the same scene object. Each OnLocalize call finds
 * the label, gets the text through TextToShow and passes it to SetValue; the base class triggers
 * this on start, re-enabling and language changes.
 */
#include "localization/RichTextUILocalize.h"

#include "engine/core/SceneObject.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/RichTextLabel.h"

namespace Corvane::Utilities::Localization {

engine::RichTextLabel* RichTextUILocalize::Label() const {
    // Looked up on each call and not kept, so a label added or replaced later is used from the
    // next refresh.
    return GetSceneObject().GetComponent<engine::RichTextLabel>();
}

void RichTextUILocalize::SetValue(std::string_view text) {
    engine::RichTextLabel* display = Label();
    if (text.empty() || display == nullptr) return;
    display->SetText(std::string(text));
}

void RichTextUILocalize::OnLocalize() {
    const engine::RichTextLabel* display = Label();
    // Without a label a key already set is still looked up, but SetValue then drops the text.
    if (const auto text = TextToShow(display != nullptr ? &display->GetText() : nullptr)) SetValue(*text);
}

REGISTER_COMPONENT(RichTextUILocalize, "Corvane.Utilities.Localization.RichTextUILocalize") {
    type.Doc("Shows a key of the language table on the rich-text label of its own object.")
        .Field("label", &RichTextUILocalize::label)
        .Field("key", &RichTextUILocalize::key)
        .State("mStarted", &RichTextUILocalize::mStarted)
        .Operation("OnLocalize", &RichTextUILocalize::OnLocalize)
        .Operation("ForceLocalization", &RichTextUILocalize::ForceLocalization)
        .Operation("AddToLocalizationEvents", &RichTextUILocalize::AddToLocalizationEvents)
        .Operation("RemoveFromLocalizationEvents", &RichTextUILocalize::RemoveFromLocalizationEvents);
}

}  // namespace Corvane::Utilities::Localization
