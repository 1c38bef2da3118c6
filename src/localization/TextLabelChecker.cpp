#include "localization/TextLabelChecker.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Text.h"
#include "toolkit/core/SingletonUtility.h"

namespace Corvane::Utilities {

engine::Ref<TextLabelChecker> TextLabelChecker::defaultTextLabelChecker;

void TextLabelChecker::Initialize() {
    if (TextLabelCheckerCreated()) return;
    TextLabelChecker* instance =
        SingletonUtility::LoadSingleton<TextLabelChecker>(DefaultTextLabelCheckerName);
    // Only a root can be persistent; an object found inside a scene's tree stays where it is.
    if (instance != nullptr && instance->GetSceneObject().GetTransform().Parent() == nullptr) {
        engine::DontDestroyOnLoad(instance->GetSceneObject());
    }
    defaultTextLabelChecker = instance;
}

REGISTER_COMPONENT(TextLabelChecker, "Corvane.Utilities.TextLabelChecker") {
    type.Doc(
            "The font sizes and names accepted for texts; one shared instance from "
            "Prefabs/DefaultTextLabelChecker.")
        .Field("acceptableFontSizes", &TextLabelChecker::acceptableFontSizes)
        .Field("acceptableFontNames", &TextLabelChecker::acceptableFontNames);
}

}  // namespace Corvane::Utilities
