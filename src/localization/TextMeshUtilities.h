#pragma once
// Measuring helpers for 3D text meshes.

#include "engine/math/Vector2.h"

namespace engine {
class TextMesh;
}

namespace Corvane::Utilities {

class TextMeshUtilities {
public:
    // The width and height, in world units, of the mesh's text laid out on one line: the sum of
    // its characters' advances (in its font, size and style; characters the font lacks add
    // nothing) × character size × 0.1, and the character size. Zero without a mesh.
    static engine::Vector2 GetTextSize(const engine::TextMesh* textMesh);
};

}  // namespace Corvane::Utilities
