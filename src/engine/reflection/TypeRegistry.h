#pragma once
// The type registry: every component, data asset, record and enum that content may
// name is registered once, with a qualified dotted name. See Registration.h for the
// block that registers a type.

#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/reflection/TypeInfo.h"

namespace engine {

template <class T>
class TypeBuilder;
namespace detail {
template <class T>
struct Registrar;
}  // namespace detail

// The registry's entry for C++ type T; it exists (unregistered) before T registers,
// so registrations may refer to each other in any static-initialisation order.
template <class T>
TypeInfo& TypeStorage() {
    static TypeInfo info;
    return info;
}

// T's registered type, or null when T was never registered.
template <class T>
const TypeInfo* TypeOfOrNull() {
    const TypeInfo& info = TypeStorage<T>();
    return info.IsRegistered() ? &info : nullptr;
}

class TypeRegistry {
public:
    // The type with this qualified name; null when none is registered.
    static const TypeInfo* Find(std::string_view name);
    // Every registered type, sorted by name.
    static std::vector<const TypeInfo*> All();
    // The names of every registered type of one kind, for "did you mean" suggestions.
    static std::vector<std::string_view> NamesOf(TypeKind kind);
    // The registered type of a C++ type; null when it was not registered.
    static const TypeInfo* FindByCppType(std::type_index type);
    // Adds a filled-in entry; a second type with the same name is a build mistake and aborts.
    static void Add(TypeInfo& info);
};

}  // namespace engine

// Inside a registered class: declares its registration block (see Registration.h),
// which may then name private fields.
#define REFLECTED_TYPE(T)                         \
    friend struct ::engine::detail::Registrar<T>; \
    friend class ::engine::TypeBuilder<T>;        \
    static void RegisterType(::engine::TypeBuilder<T>& type)
