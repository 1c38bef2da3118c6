#pragma once
// Registering a type: one short block per type, in the type's own source file.
//
//   class SceneFade : public engine::Component {
//       REFLECTED_TYPE(SceneFade);
//       ...
//   };
//
//   REGISTER_COMPONENT(SceneFade, "Corvane.Brambleton.SceneFade") {
//       type.Field("fadeTime", &SceneFade::fadeTime)
//           .Operation("FadeToTransparent", &SceneFade::FadeToTransparent);
//   }
//
// The block is a static member of the type, so it may name private fields. The
// registrar runs during static initialisation; the build links every library
// whole, so no registration can be dropped by the linker.

#include <any>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

namespace detail {

template <class T>
struct Registrar;

}  // namespace detail

// The asset type a field of type V refers to by path, or void.
template <class V>
struct AssetTypeOf {
    static std::type_index Get() { return typeid(void); }
};
template <class T>
struct AssetTypeOf<Ref<T>> {
    static std::type_index Get() {
        if constexpr (std::is_base_of_v<Asset, T>) {
            return typeid(T);
        } else {
            return typeid(void);
        }
    }
};
template <class V>
struct AssetTypeOf<std::vector<V>> {
    static std::type_index Get() { return AssetTypeOf<V>::Get(); }
};

// The registered record type a field of type V holds (also through a list), or null.
template <class V>
struct RecordTypeOf {
    using Getter = const TypeInfo* (*)();
    static Getter Get() {
        if constexpr (requires { FieldTraits<V>::kIsRecord; }) {
            return []() -> const TypeInfo* { return TypeOfOrNull<V>(); };
        } else {
            return nullptr;
        }
    }
};
template <class V>
struct RecordTypeOf<std::vector<V>> : RecordTypeOf<V> {};

namespace detail {

// Converts an operation's argument, allowing the usual numeric widening and narrowing.
template <class V>
bool ArgCast(const std::any& argument, V& out) {
    if (const V* exact = std::any_cast<V>(&argument)) {
        out = *exact;
        return true;
    }
    if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
        if (const int* i = std::any_cast<int>(&argument)) {
            out = static_cast<V>(*i);
            return true;
        }
        if (const float* f = std::any_cast<float>(&argument)) {
            out = static_cast<V>(*f);
            return true;
        }
        if (const double* d = std::any_cast<double>(&argument)) {
            out = static_cast<V>(*d);
            return true;
        }
        if (const long long* l = std::any_cast<long long>(&argument)) {
            out = static_cast<V>(*l);
            return true;
        }
    }
    if constexpr (std::is_same_v<V, std::string>) {
        if (const char* const* c = std::any_cast<const char*>(&argument)) {
            out = *c;
            return true;
        }
    }
    if constexpr (std::is_pointer_v<V> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<V>>>) {
        using Target = std::remove_cv_t<std::remove_pointer_t<V>>;
        if (const Ref<Target>* r = std::any_cast<Ref<Target>>(&argument)) {
            out = r->Get();
            return true;
        }
        if (Object* const* o = std::any_cast<Object*>(&argument)) {
            out = dynamic_cast<Target*>(*o);
            return *o == nullptr || out != nullptr;
        }
    }
    return false;
}

// How an operation's argument is stored when content gives it as a constant.
template <class V>
struct ArgStorage {
    using Type = V;
};
template <class T>
struct ArgStorage<T*> {
    using Type = Ref<std::remove_cv_t<T>>;
};

}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // Declares the registered base type whose fields and operations T inherits.
    template <class B>
    TypeBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>() needs a base class of T");
        info_.base_ = &TypeStorage<B>();
        return *this;
    }

    // Declares an authored field; its default is whatever the constructor leaves there.
    template <class C, class V>
    TypeBuilder& Field(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to T or a base of T");
        FieldInfo field = Readable(std::move(name), member);
        field.assetType = AssetTypeOf<V>::Get();
        field.read = [member](void* self, const Json& value, ReadContext& context) {
            return FieldTraits<V>::Read(value, Self<C>(self)->*member, context);
        };
        field.copy = [member](void* target, const void* source, CloneContext& context) {
            FieldTraits<V>::Copy(Self<C>(target)->*member, Self<C>(const_cast<void*>(source))->*member, context);
        };
        field.schema = [] { return FieldTraits<V>::Schema(); };
        field.recordType = RecordTypeOf<V>::Get();
        info_.fields_.push_back(std::move(field));
        lastIsField_ = true;
        return *this;
    }

    // Declares run-time state a run may read by name (a scenario's "field" expectation) and
    // content may not set: it has no schema, default or copy, and reading it from content fails.
    template <class C, class V>
    TypeBuilder& State(std::string name, V C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the state must belong to T or a base of T");
        FieldInfo field = Readable(std::move(name), member);
        field.state = true;
        field.read = [](void*, const Json&, ReadContext& context) {
            return context.Fail("this is run-time state; content cannot set it");
        };
        field.copy = [](void*, const void*, CloneContext&) {};
        info_.states_.push_back(std::move(field));
        lastIsField_ = false;
        return *this;
    }

    // Says what the text value of the field (or the argument of the operation) declared last
    // names outside its file: "scene", "voiceClip", ... The content check resolves it through the
    // reference check registered for that kind. With `when`, only while the bool field of that
    // name on the same object is true.
    TypeBuilder& Refers(std::string kind, std::string when = {}) {
        if (lastIsField_ && !info_.fields_.empty()) {
            info_.fields_.back().refers = std::move(kind);
            info_.fields_.back().refersWhen = std::move(when);
        } else if (!info_.operations_.empty()) {
            info_.operations_.back().refers = std::move(kind);
        }
        return *this;
    }

    // The one line the component reference shows for this type.
    TypeBuilder& Doc(std::string text) {
        info_.doc_ = std::move(text);
        return *this;
    }

    // Declares an operation content may call by name (no argument).
    template <class C, class R>
    TypeBuilder& Operation(std::string name, R (C::*method)()) {
        return AddOperation<C>(std::move(name), [method](C* self) { (self->*method)(); });
    }
    template <class C, class R>
    TypeBuilder& Operation(std::string name, R (C::*method)() const) {
        return AddOperation<C>(std::move(name), [method](C* self) { (self->*method)(); });
    }
    // Declares an operation content may call by name with one argument.
    template <class C, class R, class A>
    TypeBuilder& Operation(std::string name, R (C::*method)(A)) {
        return AddOperation<C, std::remove_cvref_t<A>>(std::move(name),
                                                      [method](C* self, std::remove_cvref_t<A>& value) {
                                                          (self->*method)(value);
                                                      });
    }
    template <class C, class R, class A>
    TypeBuilder& Operation(std::string name, R (C::*method)(A) const) {
        return AddOperation<C, std::remove_cvref_t<A>>(std::move(name),
                                                      [method](C* self, std::remove_cvref_t<A>& value) {
                                                          (self->*method)(value);
                                                      });
    }

    // Declares one named value of an enum type.
    template <class E = T>
        requires std::is_enum_v<E>
    TypeBuilder& Value(std::string name, E value) {
        info_.enumValues_.push_back(EnumValue{std::move(name), static_cast<long long>(value)});
        return *this;
    }

private:
    template <class C>
    static C* Self(void* self) {
        if constexpr (std::is_base_of_v<Object, T>) {
            return static_cast<T*>(static_cast<Object*>(self));
        } else {
            return static_cast<T*>(self);
        }
    }

    template <class C, class F>
    TypeBuilder& AddOperation(std::string name, F call) {
        static_assert(std::is_base_of_v<Object, C>, "operations belong to components, assets or scene objects");
        OperationInfo op;
        op.name = std::move(name);
        op.invoke = [call](Object* self, const std::any&) {
            call(static_cast<C*>(static_cast<T*>(self)));
            return true;
        };
        info_.operations_.push_back(std::move(op));
        lastIsField_ = false;
        return *this;
    }

    template <class C, class V, class F>
    TypeBuilder& AddOperation(std::string name, F call) {
        static_assert(std::is_base_of_v<Object, C>, "operations belong to components, assets or scene objects");
        static_assert(std::is_default_constructible_v<V>, "operation arguments must be default-constructible");
        using Stored = typename detail::ArgStorage<V>::Type;
        OperationInfo op;
        op.name = std::move(name);
        op.argumentType = typeid(V);
        if constexpr (std::is_pointer_v<V>) {
            op.argumentTypeName = FieldTraits<Stored>::Name();
        } else {
            op.argumentTypeName = FieldTraits<V>::Name();
        }
        op.invoke = [call](Object* self, const std::any& argument) {
            V value{};
            if (!detail::ArgCast(argument, value)) return false;
            call(static_cast<C*>(static_cast<T*>(self)), value);
            return true;
        };
        op.readArgument = [](const Json& value, std::any& out, ReadContext& context) {
            Stored stored{};
            if (!FieldTraits<Stored>::Read(value, stored, context)) return false;
            out = std::move(stored);
            return true;
        };
        op.argumentSchema = [] { return FieldTraits<Stored>::Schema(); };
        info_.operations_.push_back(std::move(op));
        lastIsField_ = false;
        return *this;
    }

    // What fields and state share: the name, the type's name and how the value is written out.
    template <class C, class V>
    static FieldInfo Readable(std::string name, V C::*member) {
        FieldInfo field;
        field.name = std::move(name);
        field.typeName = FieldTraits<V>::Name();
        field.currentTypeName = &FieldTraits<V>::Name;
        field.write = [member](const void* self) {
            return FieldTraits<V>::Write(Self<C>(const_cast<void*>(self))->*member);
        };
        return field;
    }

    TypeInfo& info_;
    bool lastIsField_ = false;
};

namespace detail {

template <class T>
struct Registrar {
    Registrar(const char* name, TypeKind kind) {
        TypeInfo& info = TypeStorage<T>();
        info.name_ = name;
        info.kind_ = kind;
        info.cppType_ = typeid(T);
        if constexpr (std::is_base_of_v<Object, T>) {
            info.isInstance_ = [](const Object& object) { return dynamic_cast<const T*>(&object) != nullptr; };
        }
        if constexpr (std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                      std::is_default_constructible_v<T>) {
            info.createComponent_ = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        }
        if constexpr (std::is_base_of_v<DataAsset, T> && !std::is_abstract_v<T> &&
                      std::is_default_constructible_v<T>) {
            info.createAsset_ = [&info] {
                auto asset = std::make_unique<T>();
                static_cast<DataAsset&>(*asset).type_ = &info;
                return std::unique_ptr<Asset>(std::move(asset));
            };
        }
        if constexpr (!std::is_enum_v<T> && !std::is_base_of_v<Component, T> && !std::is_abstract_v<T> &&
                      std::is_default_constructible_v<T>) {
            // Components are read on an object of their own instead (TypeInfo::Defaults).
            info.defaults_ = [&info] {
                auto instance = std::make_unique<T>();
                void* self = instance.get();
                if constexpr (std::is_base_of_v<Object, T>) self = static_cast<Object*>(instance.get());
                Json out = Json::object();
                for (const FieldInfo* field : info.AllFields()) out[field->name] = field->write(self);
                return out;
            };
        }
        TypeBuilder<T> builder(info);
        if constexpr (std::is_enum_v<T>) {
            BrambletonRegisterEnum(static_cast<T*>(nullptr), builder);
        } else {
            T::RegisterType(builder);
        }
        TypeRegistry::Add(info);
    }
};

}  // namespace detail
}  // namespace engine

#define BRAMBLETON_CONCAT_INNER(a, b) a##b
#define BRAMBLETON_CONCAT(a, b) BRAMBLETON_CONCAT_INNER(a, b)
#define BRAMBLETON_REGISTER(T, NAME, KIND)                                                                 \
    [[maybe_unused]] static const ::engine::detail::Registrar<T> BRAMBLETON_CONCAT(brambletonRegistrar, \
                                                                                   __COUNTER__){NAME, KIND}; \
    void T::RegisterType([[maybe_unused]] ::engine::TypeBuilder<T>& type)

// A component type content can attach to objects.
#define REGISTER_COMPONENT(T, NAME) BRAMBLETON_REGISTER(T, NAME, ::engine::TypeKind::Component)
// A data asset type read from ".asset.json" files.
#define REGISTER_DATA_ASSET(T, NAME) BRAMBLETON_REGISTER(T, NAME, ::engine::TypeKind::DataAsset)
// A serialisable record: a plain struct held in fields and lists.
#define REGISTER_RECORD(T, NAME) BRAMBLETON_REGISTER(T, NAME, ::engine::TypeKind::Record)
// An enum; the block lists its values: type.Value("Linear", Ease::Linear). Write it in
// the namespace that declares the enum.
#define REGISTER_ENUM(T, NAME)                                                                              \
    void BrambletonRegisterEnum(T*, ::engine::TypeBuilder<T>& type);                                       \
    [[maybe_unused]] static const ::engine::detail::Registrar<T> BRAMBLETON_CONCAT(brambletonRegistrar,  \
                                                                                   __COUNTER__){            \
        NAME, ::engine::TypeKind::Enum};                                                                   \
    void BrambletonRegisterEnum(T*, [[maybe_unused]] ::engine::TypeBuilder<T>& type)
