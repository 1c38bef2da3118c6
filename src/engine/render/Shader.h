#pragma once
// Shaders by name. Headless runs draw nothing, so a shader here is what the content and the
// game code need of it: a name to find it by, and the material properties it declares.
//
// The registry holds the built-in shaders ("Standard", "Unlit/Color", "Unlit/Texture",
// "Sprites/Default", "UI/Default" and the game's "Brambleton/..." shaders, see
// docs/RENDERING_AND_UI.md) and every shader a material names in content: reading a
// material that names an unknown shader declares it. Shaders live for the whole process, so
// materials point at them directly.
//
// Material property names ("_Color", "_GradeValue", ...) are interned into ids once
// (PropertyToID); code that sets a property every frame keeps the id.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/reflection/FieldTraits.h"

namespace engine {

class Shader {
public:
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // The registered shader with this name; null when neither built in nor named by content.
    static const Shader* Find(std::string_view name);
    // The shader with this name, registering it (with no declared properties) when it is new.
    // Empty names are refused with a warning and give null.
    static const Shader* Declare(std::string_view name);
    // Registers a shader with the properties it declares, or adds them to an existing one.
    static const Shader* Declare(std::string_view name, const std::vector<std::string>& properties);
    // Every registered shader, in registration order.
    static std::vector<const Shader*> All();

    // The id of a material property name; the same name always gives the same id, ids start at 1.
    static int PropertyToID(std::string_view name);
    // The name of a property id; empty for ids never handed out.
    static std::string PropertyName(int id);

    const std::string& Name() const { return name_; }
    // Whether the shader declares the property (built-ins declare their usual ones).
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }
    // Whether it came with the engine rather than from content.
    bool IsBuiltIn() const { return builtIn_; }

private:
    friend struct ShaderRegistry;
    Shader(std::string name, bool builtIn) : name_(std::move(name)), builtIn_(builtIn) {}

    std::string name_;
    std::vector<int> properties_;
    bool builtIn_ = false;
};

// Shaders are written by name; an unknown name declares the shader.
template <>
struct FieldTraits<const Shader*> {
    static std::string Name() { return "shader name"; }
    static bool Read(const Json& j, const Shader*& out, ReadContext& ctx) {
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if (!j.is_string() || j.get<std::string>().empty()) {
            return ctx.Fail("expected a shader name such as \"Standard\", got " + DescribeJson(j));
        }
        out = Shader::Declare(j.get<std::string>());
        return true;
    }
    static Json Write(const Shader* s) { return s != nullptr ? Json(s->Name()) : Json(); }
    static void Copy(const Shader*& dst, const Shader* const& src, CloneContext&) { dst = src; }
    static Json Schema() { return Json{{"type", {"string", "null"}}, {"description", "shader name"}}; }
};

}  // namespace engine
