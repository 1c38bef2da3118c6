#pragma once
// A material: a shader and the values of its named properties (floats, colours, vectors,
// textures), a main colour and a main texture with its offset and scale.
//
// Materials are data assets, written in ".asset.json" files and referred to by path:
//   { "type": "Material", "shader": "Brambleton/Character", "color": [1, 1, 1, 1],
//     "mainTexture": "Art/Bear", "mainTextureOffset": [0, -0.21],
//     "properties": { "floats": { "_GradeValue": 6 }, "colors": { "_DetailColor": "#FFFFFF" },
//                     "vectors": { "_OffsetLeft": [0, 0, 0, 0] }, "textures": { "_EyeTex": "Art/Eyes" } } }
// The main colour is the property "_Color" and the main texture "_MainTex": reading or writing
// those names through the property calls reaches `color` and `mainTexture`.
//
// Renderers share the materials they are given; a renderer's per-object copy (Renderer::
// GetMaterial) is a material made by Clone and owned by that renderer.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace engine {

enum class MaterialPropertyType : std::uint8_t { Float, Color, Vector, Texture };

// The named properties of a material other than the main colour and texture.
class MaterialPropertyTable {
public:
    struct Entry {
        int id = 0;
        MaterialPropertyType type = MaterialPropertyType::Float;
        Vector4 value;  // x for floats; r, g, b, a as x, y, z, w for colours
        Ref<Texture> texture;
        Vector2 offset;
        Vector2 scale{1.0f, 1.0f};
    };

    // The entry for a property id, or null when the material never set it.
    const Entry* Find(int id) const;
    Entry* Find(int id);
    // The entry for a property id, made (with zero values) when missing; its type becomes `type`.
    Entry& Set(int id, MaterialPropertyType type);
    const std::vector<Entry>& Entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

class Material final : public DataAsset {
    REFLECTED_TYPE(Material);

public:
    // A material using the "Standard" shader, white, with no properties set.
    Material();
    // A new material using `shader` (the "Standard" shader when null).
    static std::unique_ptr<Material> Create(const Shader* shader);
    // An independent copy with the same shader and values; its path gets " (Instance)" added.
    std::unique_ptr<Material> Clone() const;
    // Takes the shader and every value of `other`.
    void CopyPropertiesFromMaterial(const Material& other);

    const Shader* GetShader() const { return shader_; }
    void SetShader(const Shader* shader) { shader_ = shader; }
    // Whether the shader declares the property or this material has a value for it.
    bool HasProperty(std::string_view name) const;

    // The main colour ("_Color").
    engine::Color Color() const { return color_; }
    void SetColor(engine::Color color) { color_ = color; }
    // The main texture ("_MainTex") with its offset and scale.
    Texture* MainTexture() const { return mainTexture_.Get(); }
    void SetMainTexture(Texture* texture) { mainTexture_ = texture; }
    Vector2 MainTextureOffset() const { return mainTextureOffset_; }
    void SetMainTextureOffset(Vector2 offset) { mainTextureOffset_ = offset; }
    Vector2 MainTextureScale() const { return mainTextureScale_; }
    void SetMainTextureScale(Vector2 scale) { mainTextureScale_ = scale; }

    // Named properties; reading one the material never set gives zero (white for "_Color").
    float GetFloat(int id) const;
    float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
    void SetFloat(int id, float value);
    void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    engine::Color GetColor(int id) const;
    engine::Color GetColor(std::string_view name) const { return GetColor(Shader::PropertyToID(name)); }
    void SetColor(int id, engine::Color color);
    void SetColor(std::string_view name, engine::Color color) { SetColor(Shader::PropertyToID(name), color); }
    Vector4 GetVector(int id) const;
    Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
    void SetVector(int id, Vector4 value);
    void SetVector(std::string_view name, Vector4 value) { SetVector(Shader::PropertyToID(name), value); }
    Texture* GetTexture(std::string_view name) const;
    void SetTexture(std::string_view name, Texture* texture);
    Vector2 GetTextureOffset(std::string_view name) const;
    void SetTextureOffset(std::string_view name, Vector2 offset);
    Vector2 GetTextureScale(std::string_view name) const;
    void SetTextureScale(std::string_view name, Vector2 scale);
    const MaterialPropertyTable& Properties() const { return properties_; }

    // Shader keywords: variants the shader compiles ("_EMISSION").
    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    const std::vector<std::string>& Keywords() const { return keywords_; }

    // Draw order among transparent objects; -1 uses the shader's.
    int RenderQueue() const { return renderQueue_; }
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    // Whether a renderer made this copy for one object (see Renderer::GetMaterial).
    bool IsInstance() const { return isInstance_; }

private:
    friend class Renderer;
    const Shader* shader_ = nullptr;
    engine::Color color_ = engine::Color::White;
    Ref<Texture> mainTexture_;
    Vector2 mainTextureOffset_;
    Vector2 mainTextureScale_{1.0f, 1.0f};
    int renderQueue_ = -1;
    std::vector<std::string> keywords_;
    MaterialPropertyTable properties_;
    bool isInstance_ = false;
};

// The properties are written as { "floats": {name: n}, "colors": {name: colour},
// "vectors": {name: [x, y, z, w]}, "textures": {name: path} }.
template <>
struct FieldTraits<MaterialPropertyTable> {
    static std::string Name() { return "material properties"; }
    static bool Read(const Json& j, MaterialPropertyTable& out, ReadContext& ctx);
    static Json Write(const MaterialPropertyTable& table);
    static void Copy(MaterialPropertyTable& dst, const MaterialPropertyTable& src, CloneContext&) {
        dst = src;
    }
    static Json Schema();
};

}  // namespace engine
