/*
 * Measures a text mesh from its font's total advance for the text, scaled by the mesh's character
 * size.
 */
#include "localization/TextMeshUtilities.h"

#include "engine/ui/Font.h"
#include "engine/ui/TextMesh.h"

namespace Corvane::Utilities {

engine::Vector2 TextMeshUtilities::GetTextSize(const engine::TextMesh* textMesh) {
    if (textMesh == nullptr) return engine::Vector2(0, 0);
    const engine::Font* font = textMesh->GetFont();
    const int advance = font != nullptr ? font->TextAdvance(textMesh->GetText(), textMesh->FontSize(),
                                                            textMesh->GetFontStyle())
                                        : 0;
    const float size = textMesh->CharacterSize();
    // An advance of 250 at character size 2 gives a width of 250 × 2 × 0.1 = 50 and a height of 2.
    // Without a font the width is 0 but the height stays.
    return engine::Vector2(static_cast<float>(advance) * size * 0.1f, size);
}

}  // namespace Corvane::Utilities
