/*
 * Keeps two text objects in opposite states, one shown while the other is hidden. ToggleDisclaimer
 * works out the wanted state and leaves the switching to ShowDisclaimer, which skips references
 * that are not set.
 */
#include "shell/CreditsUI.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void CreditsUI::ShowDisclaimer(bool show) {
    if (show) {
        if (engine::ScrollRect* scroll = scrollRect.Get()) scroll->SetVerticalNormalizedPosition(1.0f);
    }
    if (engine::SceneObject* disclaimer = disclaimerGO.Get()) disclaimer->SetActive(show);
    if (engine::SceneObject* credits = creditsTextGO.Get()) credits->SetActive(!show);
}

void CreditsUI::ToggleDisclaimer() {
    const engine::SceneObject* disclaimer = disclaimerGO.Get();
    // ActiveInHierarchy is also false under an inactive parent, so a toggle made while the panel
    // is hidden selects the disclaimer.
    ShowDisclaimer(!(disclaimer != nullptr && disclaimer->ActiveInHierarchy()));
}

REGISTER_COMPONENT(CreditsUI, "Corvane.Brambleton.CreditsUI") {
    type.Doc("Switches the credits panel between the credits text and the disclaimer.")
        .Field("disclaimerGO", &CreditsUI::disclaimerGO)
        .Field("creditsTextGO", &CreditsUI::creditsTextGO)
        .Field("scrollRect", &CreditsUI::scrollRect)
        .Operation("ShowDisclaimer", &CreditsUI::ShowDisclaimer)
        .Operation("ToggleDisclaimer", &CreditsUI::ToggleDisclaimer);
}

}  // namespace Corvane::Brambleton
