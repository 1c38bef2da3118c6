#pragma once
// Switches the credits panel between the credits text and the disclaimer text.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/ScrollRect.h"

namespace Corvane::Brambleton {

class CreditsUI : public engine::Component {
    REFLECTED_TYPE(CreditsUI);

public:
    // Shows the disclaimer (scrolled to its top) instead of the credits text, or the credits again.
    void ShowDisclaimer(bool show);
    // Shows whichever of the two texts is hidden.
    void ToggleDisclaimer();

private:
    engine::Ref<engine::SceneObject> disclaimerGO;
    engine::Ref<engine::SceneObject> creditsTextGO;
    engine::Ref<engine::ScrollRect> scrollRect;
};

}  // namespace Corvane::Brambleton
