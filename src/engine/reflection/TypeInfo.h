#pragma once
// What the type registry knows about one type: its qualified name, how to make
// one, the fields authors may set and the operations content may call by name.

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/reflection/Json.h"

namespace engine {

class Object;
class Component;
class TypeInfo;
class Asset;
class ReadContext;
class CloneContext;
template <class T>
class TypeBuilder;
namespace detail {
template <class T>
struct Registrar;
}  // namespace detail

enum class TypeKind { Component, DataAsset, Record, Enum, Object };

// An authored field. `self` points at the instance: for object types (components,
// data assets) it is the instance as `Object*`, for records the record itself.
struct FieldInfo {
    std::string name;
    std::string typeName;  // for messages and the schema: "float", "list of Vector3", ...
    // The type name worked out now: a record or enum registered after this field's type still
    // reads "unregistered" in `typeName`, which is filled in during static initialisation.
    std::string (*currentTypeName)() = nullptr;
    std::string TypeName() const { return currentTypeName != nullptr ? currentTypeName() : typeName; }
    // The asset type a field refers to by resource path (a Ref or a list of Refs to an asset
    // type); void for other fields. Asynchronous loads decode those assets ahead.
    std::type_index assetType = typeid(void);
    std::function<bool(void* self, const Json& value, ReadContext& context)> read;
    std::function<Json(const void* self)> write;
    std::function<void(void* target, const void* source, CloneContext& context)> copy;
    std::function<Json()> schema;
    // What a text value of this field names beyond the file itself ("scene", "voiceClip", ...);
    // the content check looks each kind up among its registered reference checks.
    std::string refers;
    // A bool field of the same object that switches the reference on; empty: always on.
    std::string refersWhen;
    // The record type of a record field or a list of records; null otherwise.
    const TypeInfo* (*recordType)() = nullptr;
    // Run-time state that runs and tools may read (scenario expectations); content cannot set it.
    bool state = false;
};

// An operation callable by name, with no argument or one.
struct OperationInfo {
    std::string name;
    std::string argumentTypeName;  // empty when it takes none
    std::type_index argumentType = typeid(void);
    // Calls the operation on `self`; false (and nothing called) when `argument` does
    // not fit. An empty `argument` is accepted only by operations without one.
    std::function<bool(Object* self, const std::any& argument)> invoke;
    // Reads an authored constant argument for this operation.
    std::function<bool(const Json& value, std::any& argument, ReadContext& context)> readArgument;
    // What a text argument names, as for FieldInfo::refers.
    std::string refers;
    std::function<Json()> argumentSchema;

    bool TakesArgument() const { return argumentType != typeid(void); }
};

struct EnumValue {
    std::string name;
    long long value = 0;
};

class TypeInfo {
public:
    // The qualified dotted name used in content, log texts and created object names.
    const std::string& Name() const { return name_; }
    // The last part of the qualified name.
    std::string_view ShortName() const;
    TypeKind Kind() const { return kind_; }
    // The one-line description authors read in the component reference.
    const std::string& Doc() const { return doc_; }
    const TypeInfo* Base() const { return base_; }
    std::type_index CppType() const { return cppType_; }
    bool IsRegistered() const { return registered_; }
    // Whether content may create instances of it (false for abstract bases).
    bool IsCreatable() const { return static_cast<bool>(createComponent_) || static_cast<bool>(createAsset_); }
    // Whether this type is `other` or derives from it.
    bool IsA(const TypeInfo& other) const;

    // The field with this name, searching base types too; null when there is none. Run-time
    // state declared with TypeBuilder::State is found too (it reads, content cannot set it).
    const FieldInfo* FindField(std::string_view name) const;
    // The operation with this name, searching base types too; null when there is none.
    const OperationInfo* FindOperation(std::string_view name) const;
    // The overload of an operation that takes an argument (or takes none); null when there is none.
    const OperationInfo* FindOperation(std::string_view name, bool takesArgument) const;
    // Every field, base types' first, each in declaration order.
    std::vector<const FieldInfo*> AllFields() const;
    // Every operation, base types' first.
    std::vector<const OperationInfo*> AllOperations() const;
    const std::vector<FieldInfo>& OwnFields() const { return fields_; }
    // The names of every field, or of every operation, for "did you mean" suggestions.
    std::vector<std::string_view> FieldNames() const;
    std::vector<std::string_view> OperationNames() const;
    const std::vector<EnumValue>& EnumValues() const { return enumValues_; }

    // A new component of this type, not yet attached to anything; null for abstract types.
    std::unique_ptr<Component> CreateComponent() const;
    // A new data asset of this type; null unless it is a data asset type.
    std::unique_ptr<Asset> CreateAsset() const;
    // Every field's default as authored JSON (field name -> value), read from a fresh instance;
    // null for types that cannot make one (abstract types, enums). A component is made on an
    // object of the running engine's world, with no lifecycle call; null without an engine.
    Json Defaults() const;
    // Whether a component is an instance of this type.
    bool IsInstance(const Object& object) const { return isInstance_ && isInstance_(object); }

private:
    template <class T>
    friend class TypeBuilder;
    template <class T>
    friend struct detail::Registrar;
    friend class TypeRegistry;

    std::string name_;
    std::string doc_;
    TypeKind kind_ = TypeKind::Record;
    const TypeInfo* base_ = nullptr;
    std::type_index cppType_ = typeid(void);
    bool registered_ = false;
    std::vector<FieldInfo> fields_;
    std::vector<FieldInfo> states_;  // not authored, so no schema, default, copy or suggestion
    std::vector<OperationInfo> operations_;
    std::vector<EnumValue> enumValues_;
    std::function<std::unique_ptr<Component>()> createComponent_;
    std::function<std::unique_ptr<Asset>()> createAsset_;
    std::function<bool(const Object&)> isInstance_;
    std::function<Json()> defaults_;
};

}  // namespace engine
