#pragma once
// A character's mouths: one material per expression, and whether that material is the
// two-sided mouth that needs its plane fed every frame.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Material;
}

namespace Corvane::Brambleton {

enum class MouthExpression : std::int32_t { Happy = 0, Sad = 1, Astonished = 2 };

class Mouth {
    REFLECTED_TYPE(Mouth);

public:
    MouthExpression Expression = MouthExpression::Happy;
    engine::Ref<engine::Material> Material;
    bool IsBiMouth = false;
};

class MouthExpressionFile : public engine::DataAsset {
    REFLECTED_TYPE(MouthExpressionFile);

public:
    // The first record's material; null when the list is empty.
    engine::Material* Default() const;
    // The material of the first record for `expression`; null when there is none.
    engine::Material* GetMaterialForExpression(MouthExpression expression) const;
    // Whether the first record for `expression` is a two-sided mouth; false when there is none.
    bool IsExpressionBiMouth(MouthExpression expression) const;

    std::vector<Mouth> mouthExpressions;

private:
    const Mouth* Find(MouthExpression expression) const;
};

// The expression's authored name ("Happy"), for messages.
std::string MouthExpressionName(MouthExpression expression);

}  // namespace Corvane::Brambleton
