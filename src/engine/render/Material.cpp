/*
 * Holds a material's shader, main colour, main texture, keywords and further property values, and
 * converts the property table to and from JSON. The number and colour calls send "_Color" to
 * color_, the texture calls send "_MainTex" to the main texture members, and other ids go to
 * MaterialPropertyTable. That table keeps one entry per id; the type last given to Set decides the
 * JSON group Write puts it in, while the getters ignore the type. Clone is built from Create and
 * CopyPropertiesFromMaterial.
 */
#include "engine/render/Material.h"

#include <algorithm>

namespace engine {

namespace {

// The id is looked up on the first call and kept, so the comparison at the top of each property
// call costs no name lookup.
int ColorId() {
    static const int id = Shader::PropertyToID("_Color");
    return id;
}
int MainTexId() {
    static const int id = Shader::PropertyToID("_MainTex");
    return id;
}

// Maps r, g, b, a to x, y, z, w; ToColor is the exact inverse, so a colour survives being stored
// in an entry's value.
Vector4 ToVector(engine::Color c) {
    return {c.r, c.g, c.b, c.a};
}
engine::Color ToColor(Vector4 v) {
    return {v.x, v.y, v.z, v.w};
}

}  // namespace

// A linear scan that stops at the first match; ids are unique because Set appends only after Find
// has failed. The pointer lasts until a later Set appends an entry, which may move the vector's
// storage.
const MaterialPropertyTable::Entry* MaterialPropertyTable::Find(int id) const {
    for (const Entry& e : entries_) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

MaterialPropertyTable::Entry* MaterialPropertyTable::Find(int id) {
    for (Entry& e : entries_) {
        if (e.id == id) return &e;
    }
    return nullptr;
}

// Retyping an existing entry leaves its value, texture, offset and scale alone. An entry set to
// the float 6 and then given a texture still answers 6 to GetFloat, but Write now saves it under
// "textures".
MaterialPropertyTable::Entry& MaterialPropertyTable::Set(int id, MaterialPropertyType type) {
    Entry* entry = Find(id);
    if (entry == nullptr) {
        entries_.push_back(Entry{});
        entry = &entries_.back();
        entry->id = id;
    }
    entry->type = type;
    return *entry;
}

Material::Material() : shader_(Shader::Find("Standard")) {}

// Makes the object through its reflected type, so Material must already be registered. Ownership
// passes from CreateAsset's result straight into the returned pointer; a null shader leaves the
// one the new asset came with.
std::unique_ptr<Material> Material::Create(const Shader* shader) {
    const TypeInfo* type = TypeOfOrNull<Material>();
    std::unique_ptr<Material> material(static_cast<Material*>(type->CreateAsset().release()));
    if (shader != nullptr) material->shader_ = shader;
    return material;
}

std::unique_ptr<Material> Material::Clone() const {
    std::unique_ptr<Material> copy = Create(shader_);
    copy->CopyPropertiesFromMaterial(*this);
    // The suffix is added on each cloning, so a clone of "Art/Bear (Instance)" becomes "Art/Bear
    // (Instance) (Instance)".
    copy->SetPath(Path() + " (Instance)");
    return copy;
}

// Copies member by member, leaving the path and isInstance_ as they were. A new material value has
// to be added here too, or Clone will lose it.
void Material::CopyPropertiesFromMaterial(const Material& other) {
    shader_ = other.shader_;
    color_ = other.color_;
    mainTexture_ = other.mainTexture_;
    mainTextureOffset_ = other.mainTextureOffset_;
    mainTextureScale_ = other.mainTextureScale_;
    renderQueue_ = other.renderQueue_;
    keywords_ = other.keywords_;
    properties_ = other.properties_;
}

bool Material::HasProperty(std::string_view name) const {
    const int id = Shader::PropertyToID(name);
    // These two have members of their own and never need a table entry, so they exist whatever the
    // shader declares, even with no shader.
    if (id == ColorId() || id == MainTexId()) return true;
    return properties_.Find(id) != nullptr || (shader_ != nullptr && shader_->HasProperty(id));
}

// Reads the first component whatever the entry's type, so a colour or vector property gives its r
// or x, just as "_Color" gives its red channel.
float Material::GetFloat(int id) const {
    if (id == ColorId()) return color_.r;
    const auto* e = properties_.Find(id);
    return e != nullptr ? e->value.x : 0.0f;
}

void Material::SetFloat(int id, float value) {
    if (id == ColorId()) {
        color_ = engine::Color(value, value, value, value);
        return;
    }
    // The number fills all four components, so 0.5 reads back as 0.5 from GetFloat and as (0.5,
    // 0.5, 0.5, 0.5) from GetVector. Setting "_Color" above spreads it the same way, alpha
    // included.
    properties_.Set(id, MaterialPropertyType::Float).value = Vector4(value, value, value, value);
}

engine::Color Material::GetColor(int id) const {
    if (id == ColorId()) return color_;
    const auto* e = properties_.Find(id);
    // A property that was never set reads as Clear; the shader is not asked for a default.
    return e != nullptr ? ToColor(e->value) : engine::Color::Clear;
}

void Material::SetColor(int id, engine::Color color) {
    if (id == ColorId()) {
        color_ = color;
        return;
    }
    properties_.Set(id, MaterialPropertyType::Color).value = ToVector(color);
}

Vector4 Material::GetVector(int id) const {
    if (id == ColorId()) return ToVector(color_);
    const auto* e = properties_.Find(id);
    return e != nullptr ? e->value : Vector4::Zero;
}

void Material::SetVector(int id, Vector4 value) {
    if (id == ColorId()) {
        color_ = ToColor(value);
        return;
    }
    // Stores the same four numbers as SetColor would; only the type differs, which makes Write
    // save them under "vectors" instead of "colors".
    properties_.Set(id, MaterialPropertyType::Vector).value = value;
}

Texture* Material::GetTexture(std::string_view name) const {
    const int id = Shader::PropertyToID(name);
    if (id == MainTexId()) return mainTexture_.Get();
    const auto* e = properties_.Find(id);
    // Null covers both a missing entry and one whose texture reference gives null.
    return e != nullptr ? e->texture.Get() : nullptr;
}

void Material::SetTexture(std::string_view name, Texture* texture) {
    const int id = Shader::PropertyToID(name);
    if (id == MainTexId()) {
        mainTexture_ = texture;
        return;
    }
    // An offset or scale set earlier for this name stays in force, because Set keeps the rest of
    // the entry.
    properties_.Set(id, MaterialPropertyType::Texture).texture = texture;
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
    const int id = Shader::PropertyToID(name);
    if (id == MainTexId()) return mainTextureOffset_;
    const auto* e = properties_.Find(id);
    return e != nullptr ? e->offset : Vector2::Zero;
}

void Material::SetTextureOffset(std::string_view name, Vector2 offset) {
    const int id = Shader::PropertyToID(name);
    if (id == MainTexId()) {
        mainTextureOffset_ = offset;
        return;
    }
    // An existing entry is changed directly, not through Set, so that it keeps its type; retyping
    // a float here would make Write move it to "textures". Only a missing entry is created, as a
    // texture entry without a texture.
    MaterialPropertyTable::Entry* e = properties_.Find(id);
    (e != nullptr ? *e : properties_.Set(id, MaterialPropertyType::Texture)).offset = offset;
}

Vector2 Material::GetTextureScale(std::string_view name) const {
    const int id = Shader::PropertyToID(name);
    if (id == MainTexId()) return mainTextureScale_;
    const auto* e = properties_.Find(id);
    // Matches the default scale of a new Entry, so a texture nobody scaled reads as (1, 1) whether
    // or not it has an entry.
    return e != nullptr ? e->scale : Vector2::One;
}

void Material::SetTextureScale(std::string_view name, Vector2 scale) {
    const int id = Shader::PropertyToID(name);
    if (id == MainTexId()) {
        mainTextureScale_ = scale;
        return;
    }
    MaterialPropertyTable::Entry* e = properties_.Find(id);
    (e != nullptr ? *e : properties_.Set(id, MaterialPropertyType::Texture)).scale = scale;
}

void Material::EnableKeyword(std::string_view keyword) {
    // The check keeps each keyword in the list once, in the order of enabling; enabling it twice
    // has no further effect.
    if (!IsKeywordEnabled(keyword)) keywords_.emplace_back(keyword);
}

void Material::DisableKeyword(std::string_view keyword) {
    keywords_.erase(std::remove(keywords_.begin(), keywords_.end(), keyword), keywords_.end());
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
    return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

// --- Authored form ---------------------------------------------------------------------------

bool FieldTraits<MaterialPropertyTable>::Read(const Json& j, MaterialPropertyTable& out, ReadContext& ctx) {
    if (!j.is_object()) {
        return ctx.Fail(
            "expected { \"floats\": {...}, \"colors\": {...}, \"vectors\": {...}, \"textures\": {...} }");
    }
    // Filled separately and moved into `out` only at the end, so a failed read leaves the caller's
    // table as it was.
    MaterialPropertyTable table;
    for (const auto& [group, values] : j.items()) {
        ReadContext::Scope groupScope(ctx, group);
        MaterialPropertyType type;
        if (group == "floats") {
            type = MaterialPropertyType::Float;
        } else if (group == "colors") {
            type = MaterialPropertyType::Color;
        } else if (group == "vectors") {
            type = MaterialPropertyType::Vector;
        } else if (group == "textures") {
            type = MaterialPropertyType::Texture;
        } else {
            return ctx.Fail("unknown group \"" + group +
                            "\"; properties go in floats, colors, vectors or textures");
        }
        if (!values.is_object()) return ctx.Fail("expected an object of property names and values");
        for (const auto& [name, value] : values.items()) {
            ReadContext::Scope nameScope(ctx, name);
            if (name.empty()) return ctx.Fail("a property needs a name");
            // These names are refused because the property calls redirect them: a "_Color" entry
            // in the table would never be seen by GetColor, which answers from color_.
            if (name == "_Color" || name == "_MainTex") {
                return ctx.Fail("set \"" + name + "\" with the material's \"" +
                                (name == "_Color" ? std::string("color") : std::string("mainTexture")) +
                                "\" field");
            }
            // The groups share one table, so a name listed in two groups ends as a single entry
            // with the type of the group read last.
            MaterialPropertyTable::Entry& entry = table.Set(Shader::PropertyToID(name), type);
            switch (type) {
                case MaterialPropertyType::Float: {
                    float f = 0;
                    if (!FieldTraits<float>::Read(value, f, ctx)) return false;
                    // Fills all components as SetFloat does, so a loaded float reads the same as
                    // one set from code.
                    entry.value = Vector4(f, f, f, f);
                    break;
                }
                case MaterialPropertyType::Color: {
                    engine::Color c;
                    if (!FieldTraits<engine::Color>::Read(value, c, ctx)) return false;
                    entry.value = ToVector(c);
                    break;
                }
                case MaterialPropertyType::Vector:
                    if (!FieldTraits<Vector4>::Read(value, entry.value, ctx)) return false;
                    break;
                case MaterialPropertyType::Texture:
                    if (!FieldTraits<Ref<Texture>>::Read(value, entry.texture, ctx)) return false;
                    break;
            }
        }
    }
    out = std::move(table);
    return true;
}

// Indexing a missing key creates it, so a group appears only once it has an entry; an empty table
// is written as {}.
Json FieldTraits<MaterialPropertyTable>::Write(const MaterialPropertyTable& table) {
    Json out = Json::object();
    for (const auto& e : table.Entries()) {
        const std::string name = Shader::PropertyName(e.id);
        switch (e.type) {
            case MaterialPropertyType::Float:
                // One component is enough, as SetFloat and Read store the same number in all four.
                out["floats"][name] = e.value.x;
                break;
            case MaterialPropertyType::Color:
                out["colors"][name] = FieldTraits<engine::Color>::Write(ToColor(e.value));
                break;
            case MaterialPropertyType::Vector:
                out["vectors"][name] = FieldTraits<Vector4>::Write(e.value);
                break;
            case MaterialPropertyType::Texture:
                out["textures"][name] = FieldTraits<Ref<Texture>>::Write(e.texture);
                break;
        }
    }
    return out;
}

Json FieldTraits<MaterialPropertyTable>::Schema() {
    // A group accepts arbitrary property names, with each value held to the item schema. The outer
    // object instead allows just the four groups, as Read does.
    auto group = [](Json item) {
        return Json{{"type", "object"}, {"additionalProperties", std::move(item)}};
    };
    return Json{{"type", "object"},
                {"additionalProperties", false},
                {"properties",
                 {{"floats", group(Json{{"type", "number"}})},
                  {"colors", group(FieldTraits<engine::Color>::Schema())},
                  {"vectors", group(detail::NumberArraySchema(4, 4))},
                  {"textures", group(Json{{"type", "string"}})}}}};
}

REGISTER_DATA_ASSET(Material, "Material") {
    type.Doc("A material: a shader and the values of its named properties (floats, colours, vectors, textures), a main colour and a main texture with its offset and scale.");
    // isInstance_ is left out, so it is not part of the authored form. "properties" is converted
    // by the FieldTraits functions above.
    type.Field("shader", &Material::shader_)
        .Field("color", &Material::color_)
        .Field("mainTexture", &Material::mainTexture_)
        .Field("mainTextureOffset", &Material::mainTextureOffset_)
        .Field("mainTextureScale", &Material::mainTextureScale_)
        .Field("renderQueue", &Material::renderQueue_)
        .Field("keywords", &Material::keywords_)
        .Field("properties", &Material::properties_);
}

}  // namespace engine
