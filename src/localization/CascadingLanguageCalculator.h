#pragma once
// Maps a language to the language its missing texts fall back to.

#include <string>

#include "engine/core/Component.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities::Localization {

class CascadingLanguageCalculator : public engine::Component {
    REFLECTED_TYPE(CascadingLanguageCalculator);

public:
    // The fallback language for `language`; empty for "use the default".
    virtual std::string DetermineCascadingLanguage(const std::string& language) = 0;
};

}  // namespace Corvane::Utilities::Localization
