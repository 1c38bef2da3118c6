#pragma once
// Holds the font sizes and font names a project accepts for its texts. One shared, persistent
// instance is made on demand from the template "Prefabs/DefaultTextLabelChecker"; it checks
// nothing by itself (the content check reports what is worth reporting).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Text;
}

namespace Corvane::Utilities {

class TextLabelChecker : public engine::Component {
    REFLECTED_TYPE(TextLabelChecker);

public:
    static constexpr const char* DefaultTextLabelCheckerName = "DefaultTextLabelChecker";

    // Whether the shared instance exists and is alive.
    static bool TextLabelCheckerCreated() { return !defaultTextLabelChecker.IsAbsent(); }
    // Finds or makes the shared instance and makes it persistent; nothing happens when neither
    // an object of that name nor the template exists.
    static void Initialize();
    // The shared instance; null before Initialize (or when it could not be made).
    static TextLabelChecker* SharedInstance() { return defaultTextLabelChecker.Get(); }

    const std::vector<std::int32_t>& AcceptableFontSizes() const { return acceptableFontSizes; }
    const std::vector<std::string>& AcceptableFontNames() const { return acceptableFontNames; }
    // The texts looked at so far; nothing fills it while the game runs.
    const std::vector<engine::Ref<engine::Text>>& AnalizedText() const { return analizedText; }

private:
    std::vector<std::int32_t> acceptableFontSizes;
    std::vector<std::string> acceptableFontNames;
    std::vector<engine::Ref<engine::Text>> analizedText;

    static engine::Ref<TextLabelChecker> defaultTextLabelChecker;
};

}  // namespace Corvane::Utilities
