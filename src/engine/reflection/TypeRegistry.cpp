/*
 * Keeps two indexes over the same TypeInfo objects, one by qualified name and one by C++ type, and
 * answers questions about a type by walking its chain of bases. TypeRegistry::Add fills both
 * indexes, and the finders hand out pointers to the entries themselves, so an entry must stay
 * alive once added. Lookups by name go from the derived type up and stop at the first match, while
 * the listings put the root type first. Defaults needs a running engine for components, because it
 * reads the values from a temporary one.
 */
#include "engine/reflection/TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Asset.h"
#include "engine/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {
namespace {

// Built on the first call, so a registration that runs during static initialisation of another
// file still finds a live map. std::less<> lets Find search with a string_view without making a
// string.
std::map<std::string, TypeInfo*, std::less<>>& Types() {
    static std::map<std::string, TypeInfo*, std::less<>> types;
    return types;
}

std::map<std::type_index, TypeInfo*>& ByCppType() {
    static std::map<std::type_index, TypeInfo*> types;
    return types;
}

}  // namespace

const TypeInfo* TypeRegistry::FindByCppType(std::type_index type) {
    auto& types = ByCppType();
    auto it = types.find(type);
    return it == types.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) {
    auto& types = Types();
    auto it = types.find(name);
    return it == types.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
    std::vector<const TypeInfo*> all;
    for (const auto& [name, info] : Types()) all.push_back(info);
    return all;
}

std::vector<std::string_view> TypeRegistry::NamesOf(TypeKind kind) {
    std::vector<std::string_view> names;
    // The views point into the map's own keys, which stay in place when later types are added.
    for (const auto& [name, info] : Types()) {
        if (info->Kind() == kind) names.push_back(name);
    }
    return names;
}

void TypeRegistry::Add(TypeInfo& info) {
    // emplace leaves an existing entry alone, so adding the same TypeInfo twice is harmless and
    // only a different one under that name aborts. The name and C++ type must be filled in before
    // this call, as both serve as keys.
    auto [it, inserted] = Types().emplace(info.name_, &info);
    if (!inserted && it->second != &info) {
        std::fprintf(stderr, "type registry: two types are registered as '%s'; rename one\n", info.name_.c_str());
        std::abort();
    }
    // Until this is set, TypeOfOrNull returns null for the type even though its storage exists.
    info.registered_ = true;
    ByCppType()[info.cppType_] = &info;
}

std::string_view TypeInfo::ShortName() const {
    // "game.ui.Button" gives "Button"; a name without a dot is returned whole. The view refers to
    // name_ and lives as long as the entry.
    const auto dot = name_.rfind('.');
    return dot == std::string::npos ? std::string_view(name_) : std::string_view(name_).substr(dot + 1);
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base_) {
        // Compares addresses, which works because TypeStorage holds a single entry per C++ type. A
        // type counts as being itself.
        if (t == &other) return true;
    }
    return false;
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base_) {
        for (const FieldInfo& f : t->fields_) {
            if (f.name == name) return &f;
        }
        // States are searched before moving to the base, so a derived type's state hides a base
        // field of the same name.
        for (const FieldInfo& f : t->states_) {
            if (f.name == name) return &f;
        }
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base_) {
        for (const OperationInfo& op : t->operations_) {
            // Where an operation is overloaded, the one declared first in the most derived type
            // wins; the overload below picks by argument.
            if (op.name == name) return &op;
        }
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view name, bool takesArgument) const {
    for (const TypeInfo* t = this; t != nullptr; t = t->base_) {
        for (const OperationInfo& op : t->operations_) {
            // A match in name alone does not end the search, so a derived operation without an
            // argument leaves a base one with an argument reachable.
            if (op.name == name && op.TakesArgument() == takesArgument) return &op;
        }
    }
    return nullptr;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t != nullptr; t = t->base_) chain.push_back(t);
    std::vector<const FieldInfo*> all;
    // The chain was gathered from derived to root, so it is read backwards: for C deriving from B
    // deriving from A, the fields come out as A's, B's, C's.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const FieldInfo& f : (*it)->fields_) all.push_back(&f);
    }
    return all;
}

std::vector<const OperationInfo*> TypeInfo::AllOperations() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t != nullptr; t = t->base_) chain.push_back(t);
    std::vector<const OperationInfo*> all;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        for (const OperationInfo& op : (*it)->operations_) all.push_back(&op);
    }
    return all;
}

std::vector<std::string_view> TypeInfo::FieldNames() const {
    std::vector<std::string_view> names;
    // The temporary list holds only pointers, so the views into the field names outlive it.
    for (const FieldInfo* field : AllFields()) names.push_back(field->name);
    return names;
}

std::vector<std::string_view> TypeInfo::OperationNames() const {
    std::vector<std::string_view> names;
    for (const OperationInfo* op : AllOperations()) names.push_back(op->name);
    return names;
}

Json TypeInfo::Defaults() const {
    if (kind_ != TypeKind::Component) return defaults_ ? defaults_() : Json();
    if (!createComponent_ || !Engine::HasCurrent()) return nullptr;
    // Some fields read through their object (a rect transform's parent), so the component gets
    // one, made under construction so nothing wakes.
    World& world = Engine::Current().GetWorld();
    SceneObject& holder = world.CreateObject("Defaults", world.ActiveScene(), true);
    Json out = Json::object();
    // If no component could be added, the result is an empty object rather than null.
    if (Component* component = holder.AddComponent(*this)) {
        // The cast comes before the conversion to void*, because the field callbacks take the
        // address of the Object part. Base fields are written first, so a derived field of the
        // same name replaces the base's value.
        for (const FieldInfo* field : AllFields()) out[field->name] = field->write(static_cast<Object*>(component));
    }
    // The holder was created in the active scene, so it has to go before returning or each call
    // would leave an object behind.
    world.DestroyImmediate(&holder);
    return out;
}

std::unique_ptr<Component> TypeInfo::CreateComponent() const {
    return createComponent_ ? createComponent_() : nullptr;
}

std::unique_ptr<Asset> TypeInfo::CreateAsset() const { return createAsset_ ? createAsset_() : nullptr; }

}  // namespace engine
