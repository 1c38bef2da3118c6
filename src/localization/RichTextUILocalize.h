#pragma once
// Shows a key of the language table on the rich-text label of its own scene object. Without a
// key, the label's authored text is the key.

#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "localization/LocalizedLabel.h"

namespace engine {
class RichTextLabel;
}

namespace Corvane::Utilities::Localization {

class RichTextUILocalize : public LocalizedLabel {
    REFLECTED_TYPE(RichTextUILocalize);

public:
    // Always the rich-text label on this scene object; the `label` field is not consulted.
    engine::RichTextLabel* Label() const;
    // Shows `text` on the label; an empty text, or no label, changes nothing.
    void SetValue(std::string_view text);

    const std::string& Key() const { return key; }
    void SetKey(std::string value) { key = std::move(value); }

    // Shows the key's text at once (after the key was changed from code).
    void ForceLocalization() { OnLocalize(); }
    void OnLocalize() override;

private:
    engine::Ref<engine::RichTextLabel> label;
};

}  // namespace Corvane::Utilities::Localization
