/*
 * Fills the placeholders of a localized text with stored arguments before it is displayed.
 * OnLocalize gets the text through the inherited TextToShow, formats it if there are arguments and
 * hands it to the inherited SetValue.
 */
#include "localization/UIFormattedLocalize.h"

#include "engine/core/SceneObject.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Text.h"
#include "localization/LocalizationSystem.h"

namespace Corvane::Utilities::Localization {

void UIFormattedLocalize::SetFormatArgs(std::vector<std::string> args) {
    formatArgs = std::move(args);
    // Before mStarted is set the arguments are only kept, for a later OnLocalize to use.
    if (mStarted) OnLocalize();
}

void UIFormattedLocalize::OnLocalize() {
    // The key comes from the text on this object even when `label` names another one.
    const engine::Text* own = GetSceneObject().GetComponent<engine::Text>();
    const auto text = TextToShow(own != nullptr ? &own->GetText() : nullptr);
    if (!text) return;
    // Without arguments the text skips the formatter, so "{0}" or "{{" would show exactly as
    // written.
    if (formatArgs.empty()) {
        SetValue(*text);
    } else {
        SetValue(LocalizationSystem::FormatText(*text, formatArgs));
    }
}

REGISTER_COMPONENT(UIFormattedLocalize, "Corvane.Utilities.Localization.UIFormattedLocalize") {
    type.Doc("A UILocalize whose text has placeholders {0}, {1}, ... filled with arguments set from code.")
        .Base<UILocalize>();
}

}  // namespace Corvane::Utilities::Localization
