#pragma once
// Shows a key of the language table on a 3D text mesh. Without a key, the mesh's authored text
// is the key.

#include <string_view>

#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "localization/LocalizedLabel.h"

namespace engine {
class TextMesh;
}

namespace Corvane::Utilities::Localization {

class MeshLocalize : public LocalizedLabel {
    REFLECTED_TYPE(MeshLocalize);

public:
    // `label`; when it holds no mesh, the text mesh on this scene object, kept in `label`.
    engine::TextMesh* Label();
    // Shows `text` on the mesh; an empty text, or no mesh, changes nothing.
    void SetValue(std::string_view text);

    void OnLocalize() override;

private:
    engine::Ref<engine::TextMesh> label;
};

}  // namespace Corvane::Utilities::Localization
