#pragma once
// The built-in shaders the GPU renderer compiles: their GLSL (one source for GLSL 330 and GLSL
// ES 300, told apart by a prelude), how they blend and cull, their queue, and the defaults of
// the material properties they read when a material leaves one unset. The names are the ones
// content uses; docs/RENDERING_AND_UI.md describes each shader and its properties.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Vector4.h"

namespace engine {

enum class GpuBlend : std::uint8_t { Opaque, Alpha, Premultiplied };
enum class GpuCull : std::uint8_t { Back, Front, None };
// What the vertex stage takes: instanced meshes, or vertices already in world space (sprites,
// UI, glyphs).
enum class GpuGeometry : std::uint8_t { Mesh, Quads };

struct ShaderPropertyDefault {
    const char* name;
    Vector4 value;  // floats in x; colours as r, g, b, a (written in sRGB, like materials)
};

struct BuiltInShader {
    const char* name;
    GpuGeometry geometry = GpuGeometry::Mesh;
    const char* defines = "";  // extra #defines for both stages
    const char* fragment = nullptr;
    GpuBlend blend = GpuBlend::Opaque;
    GpuCull cull = GpuCull::Back;
    int queue = 2000;  // 2000 opaque, 3000 transparent (drawn back to front)
    bool castsShadows = true;
    std::vector<ShaderPropertyDefault> defaults;
};

class ShaderLibrary {
public:
    // Every built-in shader, the fallback last.
    static const std::vector<BuiltInShader>& All();
    // The built-in shader of this name; null when none has it.
    static const BuiltInShader* Find(std::string_view name);
    // What draws materials whose shader nobody provides: a magenta and white checker.
    static const BuiltInShader& Fallback();
    // The shadow map pass, the sky, the copy to the screen, the lens distortion pass, and the
    // copy of a render texture's picture into the sRGB texture materials read.
    static const BuiltInShader& ShadowPass();
    static const BuiltInShader& Sky();
    static const BuiltInShader& Blit();
    static const BuiltInShader& Distortion();
    static const BuiltInShader& Decode();
    // The full source of one stage for one kind of geometry: the prelude for the context (GLSL
    // 330 or GLSL ES 300), the defines, then the stage's code.
    static std::string Source(const BuiltInShader& shader, GpuGeometry geometry, bool vertexStage, bool es);
};

}  // namespace engine
