/*
 * Keeps one process-wide table of shaders and interned property names, filled with the built-ins
 * on first use. The static Shader functions take the registry's mutex and then call its methods,
 * which do no locking themselves; the mutex is not recursive, so those functions must not be
 * called while it is held. Shaders are added but not removed, which keeps returned pointers valid.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <unordered_map>

#include "engine/log/Log.h"

namespace engine {

namespace {

// Lets the maps look names up by string_view without making a string first.
struct NameHash {
    using is_transparent = void;
    // Hashing keys as string_view gives a std::string and a view of the same text the same hash,
    // which the mixed lookup relies on.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

}  // namespace

// Process-wide: shaders and property ids outlive engines, so an id kept in a static stays valid.
struct ShaderRegistry {
    // Guards the members below and each shader's properties_, which can still grow after the
    // shader has been handed out.
    std::mutex mutex;
    // Held through pointers, so growth of the vector leaves the addresses kept in byName and by
    // materials unchanged.
    std::vector<std::unique_ptr<Shader>> shaders;
    std::unordered_map<std::string, Shader*, NameHash, std::equal_to<>> byName;
    std::unordered_map<std::string, int, NameHash, std::equal_to<>> propertyIds;
    std::deque<std::string> propertyNames{""};  // index = id; 0 is no property

    static ShaderRegistry& Get() {
        // This initialiser runs once even with several threads, so the built-ins are added without
        // the lock and before another caller can see the registry.
        static ShaderRegistry* registry = [] {
            auto* r = new ShaderRegistry();  // never freed: shaders must outlive every material
            r->AddBuiltIns();
            return r;
        }();
        return *registry;
    }

    // The caller holds the mutex. A new id is the current size of the name list, which starts at 1
    // because of the placeholder: "_Color" becomes 1 and "_MainTex" 2, and asking for "_Color"
    // again returns 1. Both containers must grow together, or ids and names drift apart.
    int Intern(std::string_view name) {
        if (auto it = propertyIds.find(name); it != propertyIds.end()) return it->second;
        const int id = static_cast<int>(propertyNames.size());
        propertyNames.emplace_back(name);
        propertyIds.emplace(std::string(name), id);
        return id;
    }

    Shader* Add(std::string_view name, bool builtIn) {
        // An existing shader comes back unchanged, so a built-in named again by content still
        // counts as built in.
        if (auto it = byName.find(name); it != byName.end()) return it->second;
        shaders.push_back(std::unique_ptr<Shader>(new Shader(std::string(name), builtIn)));
        Shader* shader = shaders.back().get();
        byName.emplace(std::string(name), shader);
        return shader;
    }

    void AddProperties(Shader& shader, const std::vector<std::string>& names) {
        for (const std::string& n : names) {
            const int id = Intern(n);
            if (std::find(shader.properties_.begin(), shader.properties_.end(), id) ==
                shader.properties_.end()) {
                shader.properties_.push_back(id);
            }
        }
    }

    void AddBuiltIns() {
        AddProperties(*Add("Standard", true),
                      {"_Color", "_MainTex", "_Glossiness", "_Metallic", "_EmissionColor", "_BumpMap"});
        AddProperties(*Add("Unlit/Color", true), {"_Color"});
        AddProperties(*Add("Unlit/Texture", true), {"_MainTex"});
        AddProperties(*Add("Sprites/Default", true), {"_Color", "_MainTex"});
        AddProperties(*Add("UI/Default", true), {"_Color", "_MainTex"});
        // The game's own look (docs/RENDERING_AND_UI.md, "Shaders").
        const std::vector<std::string> character = {"_Color",    "_MainTex",   "_GradeValue", "_Emission_Intensity",
                                                    "_Fresnel",  "_Saturation", "_DetailColor", "_DetailMask"};
        AddProperties(*Add("Brambleton/Character", true), character);
        AddProperties(*Add("Brambleton/Highlight", true), character);
        AddProperties(*Add("Brambleton/Eyes", true), {"_Color", "_MainTex", "_OffsetLeft", "_OffsetRight"});
        AddProperties(*Add("Brambleton/MouthCameraAngleDependant", true),
                      {"_Color", "_MainTex", "_BackTex", "_ForwardPoint", "_ForwardNormal", "_GradeValue"});
        AddProperties(*Add("Brambleton/Outline", true), {"_OutlineColor", "_ScaleFactor"});
        AddProperties(*Add("Brambleton/UIHue", true), {"_Color", "_MainTex", "_Hue"});
        AddProperties(*Add("Brambleton/Fade", true), {"_Color"});
    }
};

const Shader* Shader::Find(std::string_view name) {
    ShaderRegistry& r = ShaderRegistry::Get();
    std::lock_guard lock(r.mutex);
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

const Shader* Shader::Declare(std::string_view name) {
    if (name.empty()) {
        Log::Warning("A shader needs a name; name the shader the material uses, such as \"Standard\"");
        return nullptr;
    }
    ShaderRegistry& r = ShaderRegistry::Get();
    std::lock_guard lock(r.mutex);
    return r.Add(name, false);
}

const Shader* Shader::Declare(std::string_view name, const std::vector<std::string>& properties) {
    // Leaves the warning and the null result to the other overload, before the lock is taken.
    if (name.empty()) return Declare(name);
    ShaderRegistry& r = ShaderRegistry::Get();
    std::lock_guard lock(r.mutex);
    Shader* shader = r.Add(name, false);
    r.AddProperties(*shader, properties);
    return shader;
}

std::vector<const Shader*> Shader::All() {
    ShaderRegistry& r = ShaderRegistry::Get();
    std::lock_guard lock(r.mutex);
    std::vector<const Shader*> out;
    out.reserve(r.shaders.size());
    for (const auto& s : r.shaders)
        out.push_back(s.get());
    return out;
}

int Shader::PropertyToID(std::string_view name) {
    ShaderRegistry& r = ShaderRegistry::Get();
    std::lock_guard lock(r.mutex);
    // An unknown name gets an id here, so even HasProperty by name interns a name that no shader
    // declares.
    return r.Intern(name);
}

std::string Shader::PropertyName(int id) {
    ShaderRegistry& r = ShaderRegistry::Get();
    std::lock_guard lock(r.mutex);
    // Valid ids run from 1 to size - 1: with six names interned the list holds seven entries, so
    // id 6 is found and id 7 gives an empty string.
    if (id <= 0 || static_cast<std::size_t>(id) >= r.propertyNames.size()) return {};
    return r.propertyNames[static_cast<std::size_t>(id)];
}

bool Shader::HasProperty(int id) const {
    ShaderRegistry& r = ShaderRegistry::Get();
    std::lock_guard lock(r.mutex);
    return std::find(properties_.begin(), properties_.end(), id) != properties_.end();
}

}  // namespace engine
