#pragma once
// Shows a key of the language table on the plain UI text of its scene object (or the one in
// `label`). Without a key, the text's authored content is the key.

#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "localization/LocalizedLabel.h"

namespace engine {
class Text;
}

namespace Corvane::Utilities::Localization {

class UILocalize : public LocalizedLabel {
    REFLECTED_TYPE(UILocalize);

public:
    // `label` when set, otherwise the plain text on this scene object (looked up on every call).
    engine::Text* Label() const;
    // Shows `text` on the display; an empty text, or no display, changes nothing.
    void SetValue(std::string_view text);

    const std::string& Key() const { return key; }
    void SetKey(std::string value) { key = std::move(value); }

    void OnLocalize() override;

protected:
    engine::Ref<engine::Text> label;
};

}  // namespace Corvane::Utilities::Localization
