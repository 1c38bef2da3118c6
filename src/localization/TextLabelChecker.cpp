/*
 * Keeps one shared holder of the accepted font sizes and names, and registers its type with the
 * reflection system so that both lists are fields of the component.
 */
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
    // A living instance is kept, so repeated calls do nothing; once it is gone, the next call
    // loads one again.
    if (TextLabelCheckerCreated()) return;
    defaultTextLabelChecker =
        SingletonUtility::LoadPersistentSingleton<TextLabelChecker>(DefaultTextLabelCheckerName);
}

REGISTER_COMPONENT(TextLabelChecker, "Corvane.Utilities.TextLabelChecker") {
    type.Doc(
            "The font sizes and names accepted for texts; one shared instance from "
            "Prefabs/DefaultTextLabelChecker.")
        .Field("acceptableFontSizes", &TextLabelChecker::acceptableFontSizes)
        .Field("acceptableFontNames", &TextLabelChecker::acceptableFontNames);
}

}  // namespace Corvane::Utilities
