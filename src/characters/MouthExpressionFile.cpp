/*
 * Maps mouth expressions to materials through a list searched from the front, and registers the
 * types so content can fill that list. Missing entries give null or false rather than an error,
 * which leaves the reaction to the caller.
 */
#include "characters/MouthExpressionFile.h"

#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Material.h"

namespace Corvane::Brambleton {

const Mouth* MouthExpressionFile::Find(MouthExpression expression) const {
    for (const Mouth& mouth : mouthExpressions) {
        // The first match wins, so a second entry for the same expression is never reached.
        if (mouth.Expression == expression) return &mouth;
    }
    return nullptr;
}

engine::Material* MouthExpressionFile::Default() const {
    // The default is whichever entry comes first, so reordering the list changes it.
    return mouthExpressions.empty() ? nullptr : mouthExpressions.front().Material.Get();
}

engine::Material* MouthExpressionFile::GetMaterialForExpression(MouthExpression expression) const {
    const Mouth* mouth = Find(expression);
    return mouth != nullptr ? mouth->Material.Get() : nullptr;
}

bool MouthExpressionFile::IsExpressionBiMouth(MouthExpression expression) const {
    const Mouth* mouth = Find(expression);
    // An unlisted expression counts as one-sided, which makes the fox switch its two-sided
    // controller off.
    return mouth != nullptr && mouth->IsBiMouth;
}

std::string MouthExpressionName(MouthExpression expression) {
    // The names content uses are the registered ones, so messages read them from there.
    const engine::TypeInfo* type = engine::TypeOfOrNull<MouthExpression>();
    const auto value = static_cast<long long>(expression);
    // If the enum has no registered type, the number itself becomes the text, so a message can
    // still identify the value.
    return type != nullptr ? engine::EnumName(*type, value) : std::to_string(value);
}

// Changing a string here also changes what MouthExpressionName returns.
REGISTER_ENUM(MouthExpression, "Corvane.Brambleton.MouthExpression") {
    type.Value("Happy", MouthExpression::Happy)
        .Value("Sad", MouthExpression::Sad)
        .Value("Astonished", MouthExpression::Astonished);
}

REGISTER_RECORD(Mouth, "Corvane.Brambleton.Mouth") {
    type.Field("Expression", &Mouth::Expression)
        .Field("Material", &Mouth::Material)
        .Field("IsBiMouth", &Mouth::IsBiMouth);
}

REGISTER_DATA_ASSET(MouthExpressionFile, "Corvane.Brambleton.MouthExpressionFile") {
    type.Field("mouthExpressions", &MouthExpressionFile::mouthExpressions);
}

}  // namespace Corvane::Brambleton
