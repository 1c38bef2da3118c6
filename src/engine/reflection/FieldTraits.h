/*
 * Gives reflection code one static interface (Name, Read, Write, Copy, Schema) whose version is
 * chosen at compile time from a field's C++ type. Records, enums, event hooks and object
 * references pass their work to the non-template functions declared first, while a list calls the
 * traits of its element type, so nesting follows the C++ type. Read takes JSON and reports
 * problems through the ReadContext; Copy takes a CloneContext so that references can be redirected
 * while a subtree is copied. The traits hold no state and look a TypeInfo up at each call, so a
 * record or enum must be registered before content that uses it is read.
 */
#pragma once
// How each kind of authored value is read from JSON, written back, copied when a
// subtree is copied, and described in the schema. A field of a type without a
// specialisation here is read as a registered record.

#include <any>
#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/Component.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/events/EventHook.h"
#include "engine/math/Math.h"
#include "engine/reflection/Json.h"
#include "engine/reflection/ReadContext.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

// The JSON kind of a value, for error messages ("a string", "an array").
std::string DescribeJson(const Json& value);

// Reads "#id" or "#id/Type" and finds that object or component; `wanted` says what
// the field holds. Returns null after recording an error.
Object* ReadObjectReference(const Json& value, ReadContext& context, bool wantsSceneObject, bool (*fits)(Object*),
                            std::string_view wantedName);
// Reads the calls of an event hook; `argumentType` is the hook's own argument (void for none).
bool ReadHookCalls(const Json& value, EventHookBase& hook, std::type_index argumentType, ReadContext& context);
void CopyHookCalls(EventHookBase& target, const EventHookBase& source, CloneContext& context);
Json WriteHookCalls(const EventHookBase& hook);
// Reads and copies the fields of a registered record.
bool ReadRecord(const TypeInfo& type, void* record, const Json& value, ReadContext& context);
// The void pointers carry no type, so in these record functions the caller must pair each one with
// the TypeInfo of the object it points to.
Json WriteRecord(const TypeInfo& type, const void* record);
void CopyRecord(const TypeInfo& type, void* target, const void* source, CloneContext& context);
// Reads an enum value by name (or its number).
bool ReadEnum(const TypeInfo& type, const Json& value, long long& out, ReadContext& context);
std::string EnumName(const TypeInfo& type, long long value);

// Enable is there for the specialisations below that cover a whole family of types, such as all
// enums: their enable_if yields void when the type fits and removes them from the choice
// otherwise.
template <class V, class Enable = void>
struct FieldTraits {
    // Raw pointers, C arrays and unions match nothing below, so they stop the build here with a
    // readable message.
    static_assert(std::is_class_v<V>, "this type cannot be an authored field");
    // The specialisations don't declare this member, so code that wants to recognise a record has
    // to test whether it exists, not whether it is true.
    static constexpr bool kIsRecord = true;
    static std::string Name() {
        const TypeInfo* t = TypeOfOrNull<V>();
        return t != nullptr ? t->Name() : std::string("unregistered record");
    }
    static bool Read(const Json& j, V& out, ReadContext& ctx) {
        const TypeInfo* t = TypeOfOrNull<V>();
        if (t == nullptr) return ctx.Fail("this value's type is not registered, so content cannot set it");
        return ReadRecord(*t, &out, j, ctx);
    }
    // An unregistered type has no field list to walk, so it is written as JSON null.
    static Json Write(const V& v) {
        const TypeInfo* t = TypeOfOrNull<V>();
        return t != nullptr ? WriteRecord(*t, &v) : Json();
    }
    static void Copy(V& dst, const V& src, CloneContext& ctx) {
        const TypeInfo* t = TypeOfOrNull<V>();
        if (t != nullptr) {
            // Going field by field passes the context down to nested references and hooks. The
            // plain assignment below has no such step, so references inside an unregistered type
            // are copied as they are; a type that can't be assigned either still compiles, and its
            // target keeps its value.
            CopyRecord(*t, &dst, &src, ctx);
        } else if constexpr (std::is_copy_assignable_v<V>) {
            dst = src;
        }
    }
    // The schema holds just a pointer to a shared definition, so a record that contains a list of
    // its own type doesn't recurse without end. A record named Door gives {"$ref":
    // "#/$defs/Door"}.
    static Json Schema() { return Json{{"$ref", "#/$defs/" + Name()}}; }
};

template <>
struct FieldTraits<bool> {
    static std::string Name() { return "bool"; }
    static bool Read(const Json& j, bool& out, ReadContext& ctx) {
        // Nothing is converted: 0, 1 and "true" are all refused.
        if (!j.is_boolean()) return ctx.Fail("expected true or false, got " + DescribeJson(j));
        out = j.get<bool>();
        return true;
    }
    static Json Write(bool v) { return v; }
    static void Copy(bool& dst, const bool& src, CloneContext&) { dst = src; }
    static Json Schema() { return Json{{"type", "boolean"}}; }
};

// C++ counts bool as integral, so the condition leaves it to its own specialisation. Character
// types do land here and are authored as numbers.
template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static std::string Name() { return "int"; }
    static bool Read(const Json& j, V& out, ReadContext& ctx) {
        long long value = 0;
        // This has to come before the conversion to long long, where 9223372036854775808 would
        // wrap to a negative number. It also caps unsigned 64-bit fields at LLONG_MAX.
        if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(LLONG_MAX)) {
            return ctx.Fail("the number " + j.dump() + " is out of range");
        }
        // True for signed and unsigned JSON integers alike. The next branch also accepts floats
        // with no fraction, so 3.0 and 1e3 read as 3 and 1000 while 3.5 fails. Its limit of 9e15
        // lies below 2^53, the range in which a double holds every whole number exactly, and keeps
        // the cast to long long well defined.
        if (j.is_number_integer()) {
            value = j.get<long long>();
        } else if (j.is_number_float() && std::trunc(j.get<double>()) == j.get<double>() &&
                   std::abs(j.get<double>()) < 9e15) {
            value = static_cast<long long>(j.get<double>());
        } else {
            return ctx.Fail("expected a whole number, got " + DescribeJson(j));
        }
        // The lower bound is compared as signed, which rejects negatives for unsigned fields. The
        // upper bound is compared as unsigned so that the maximum of a 64-bit unsigned type fits,
        // and the value > 0 guard keeps a negative from turning into a huge number there. For an
        // 8-bit unsigned field 300 fails because it exceeds 255; for a signed one -1 passes both
        // tests.
        if (value < static_cast<long long>(std::numeric_limits<V>::min()) ||
            (value > 0 && static_cast<unsigned long long>(value) > std::numeric_limits<V>::max())) {
            return ctx.Fail("the number " + std::to_string(value) + " is out of range");
        }
        out = static_cast<V>(value);
        return true;
    }
    static Json Write(V v) { return v; }
    static void Copy(V& dst, const V& src, CloneContext&) { dst = src; }
    static Json Schema() { return Json{{"type", "integer"}}; }
};

template <class V>
struct FieldTraits<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static std::string Name() { return "float"; }
    static bool Read(const Json& j, V& out, ReadContext& ctx) {
        if (!j.is_number()) return ctx.Fail("expected a number, got " + DescribeJson(j));
        const double value = j.get<double>();
        // Checked while the value is still a double, because narrowing comes after. 1e39 is a
        // valid double but is beyond the largest float, about 3.4e38, so a float field refuses it.
        if (!std::isfinite(value) || std::abs(value) > static_cast<double>(std::numeric_limits<V>::max())) {
            return ctx.Fail("the number is out of range");
        }
        out = static_cast<V>(value);
        return true;
    }
    // JSON stores doubles, so a float is widened: 0.1 read into a float field is written as
    // 0.10000000149011612, which reads back to the same float.
    static Json Write(V v) { return v; }
    static void Copy(V& dst, const V& src, CloneContext&) { dst = src; }
    static Json Schema() { return Json{{"type", "number"}}; }
};

template <>
struct FieldTraits<std::string> {
    static std::string Name() { return "string"; }
    static bool Read(const Json& j, std::string& out, ReadContext& ctx) {
        if (!j.is_string()) return ctx.Fail("expected a string, got " + DescribeJson(j));
        out = j.get<std::string>();
        return true;
    }
    static Json Write(const std::string& v) { return v; }
    static void Copy(std::string& dst, const std::string& src, CloneContext&) { dst = src; }
    static Json Schema() { return Json{{"type", "string"}}; }
};

namespace detail {
// Reads an array of exactly `count` numbers (or between `minCount` and `count`).
bool ReadNumbers(const Json& j, float* out, int minCount, int count, std::string_view what, ReadContext& ctx);
Json NumberArraySchema(int minCount, int count);
}  // namespace detail

template <>
struct FieldTraits<Vector2> {
    static std::string Name() { return "Vector2"; }
    static bool Read(const Json& j, Vector2& out, ReadContext& ctx) {
        // The numbers go to a local array first, so a failed read leaves the field as it was.
        // Vector3 and Vector4 work the same way.
        float v[2] = {};
        if (!detail::ReadNumbers(j, v, 2, 2, "[x, y]", ctx)) return false;
        out = Vector2(v[0], v[1]);
        return true;
    }
    static Json Write(const Vector2& v) { return Json::array({v.x, v.y}); }
    static void Copy(Vector2& dst, const Vector2& src, CloneContext&) { dst = src; }
    static Json Schema() { return detail::NumberArraySchema(2, 2); }
};

template <>
struct FieldTraits<Vector3> {
    static std::string Name() { return "Vector3"; }
    static bool Read(const Json& j, Vector3& out, ReadContext& ctx) {
        float v[3] = {};
        if (!detail::ReadNumbers(j, v, 3, 3, "[x, y, z]", ctx)) return false;
        out = Vector3(v[0], v[1], v[2]);
        return true;
    }
    static Json Write(const Vector3& v) { return Json::array({v.x, v.y, v.z}); }
    static void Copy(Vector3& dst, const Vector3& src, CloneContext&) { dst = src; }
    static Json Schema() { return detail::NumberArraySchema(3, 3); }
};

template <>
struct FieldTraits<Vector4> {
    static std::string Name() { return "Vector4"; }
    static bool Read(const Json& j, Vector4& out, ReadContext& ctx) {
        float v[4] = {};
        if (!detail::ReadNumbers(j, v, 4, 4, "[x, y, z, w]", ctx)) return false;
        out = Vector4(v[0], v[1], v[2], v[3]);
        return true;
    }
    static Json Write(const Vector4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
    static void Copy(Vector4& dst, const Vector4& src, CloneContext&) { dst = src; }
    static Json Schema() { return detail::NumberArraySchema(4, 4); }
};

// Quaternions are written as Euler angles in degrees, [x, y, z], or as a quaternion [x, y, z, w].
template <>
struct FieldTraits<Quaternion> {
    static std::string Name() { return "Quaternion"; }
    static bool Read(const Json& j, Quaternion& out, ReadContext& ctx);
    static Json Write(const Quaternion& q);
    static void Copy(Quaternion& dst, const Quaternion& src, CloneContext&) { dst = src; }
    static Json Schema();
};

// Colours are [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldTraits<Color> {
    static std::string Name() { return "Color"; }
    static bool Read(const Json& j, Color& out, ReadContext& ctx);
    // Alpha is always written, so a colour authored as three numbers or as a hex string comes back
    // as four numbers.
    static Json Write(const Color& c) { return Json::array({c.r, c.g, c.b, c.a}); }
    static void Copy(Color& dst, const Color& src, CloneContext&) { dst = src; }
    static Json Schema();
};

// Layer masks are a number (the bits) or a list of layer numbers.
template <>
struct FieldTraits<LayerMask> {
    static std::string Name() { return "LayerMask"; }
    static bool Read(const Json& j, LayerMask& out, ReadContext& ctx);
    // A mask authored as a list of layers is written back as its bits.
    static Json Write(const LayerMask& m) { return m.value; }
    static void Copy(LayerMask& dst, const LayerMask& src, CloneContext&) { dst = src; }
    static Json Schema();
};

template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string Name() {
        const TypeInfo* t = TypeOfOrNull<E>();
        return t != nullptr ? t->Name() : std::string("unregistered enum");
    }
    static bool Read(const Json& j, E& out, ReadContext& ctx) {
        const TypeInfo* t = TypeOfOrNull<E>();
        if (t == nullptr) return ctx.Fail("this enum is not registered, so content cannot set it");
        // ReadEnum works on long long so that one function serves every enum; the cast back to E
        // happens only once it has succeeded.
        long long value = 0;
        if (!ReadEnum(*t, j, value, ctx)) return false;
        out = static_cast<E>(value);
        return true;
    }
    static Json Write(E v) {
        const TypeInfo* t = TypeOfOrNull<E>();
        // Without a TypeInfo there are no names to look up, so the bare number is written.
        return t != nullptr ? Json(EnumName(*t, static_cast<long long>(v))) : Json(static_cast<long long>(v));
    }
    static void Copy(E& dst, const E& src, CloneContext&) { dst = src; }
    static Json Schema() { return Json{{"$ref", "#/$defs/" + Name()}}; }
};

// Assets and scene objects share this type but are found differently: an asset is loaded by path,
// anything else is looked up by id. The branch is taken at compile time from whether T derives
// from Asset.
template <class T>
struct FieldTraits<Ref<T>> {
    static std::string Name() {
        if constexpr (std::is_base_of_v<Asset, T>) {
            return "asset path";
        } else {
            const TypeInfo* t = TypeOfOrNull<T>();
            return "reference to " + (t != nullptr ? t->Name() : std::string("an object"));
        }
    }
    static bool Read(const Json& j, Ref<T>& out, ReadContext& ctx) {
        // Null is a valid value that clears the reference, so it is handled before either kind of
        // lookup can reject it.
        if (j.is_null()) {
            out = nullptr;
            return true;
        }
        if constexpr (std::is_base_of_v<Asset, T>) {
            if (!j.is_string()) return ctx.Fail("expected a resource path, got " + DescribeJson(j));
            const std::string path = j.get<std::string>();
            // The loader is optional. With none set the asset is null, and since dynamic_cast of
            // null gives null, a missing loader, a failed load and an asset of another class all
            // end in the same error below.
            Asset* asset = ctx.loadAsset ? ctx.loadAsset(path, typeid(T)) : nullptr;
            T* typed = dynamic_cast<T*>(asset);
            if (typed == nullptr) return ctx.Fail("no " + Name() + " of the wanted kind at \"" + path + "\"");
            out = typed;
            return true;
        } else {
            // The lambda captures nothing, which lets it convert to the plain function pointer the
            // function takes. A null result means the error is already recorded, so false is
            // returned without calling Fail again.
            Object* object = ReadObjectReference(
                j, ctx, std::is_same_v<T, SceneObject>,
                [](Object* o) { return dynamic_cast<T*>(o) != nullptr; }, Name());
            if (object == nullptr) return false;
            out = dynamic_cast<T*>(object);
            return true;
        }
    }
    static Json Write(const Ref<T>& r) {
        if (!r) return nullptr;
        return r->DisplayName();
    }
    static void Copy(Ref<T>& dst, const Ref<T>& src, CloneContext& ctx) {
        T* original = src.Get();
        if (original == nullptr) {
            dst = nullptr;
            return;
        }
        // Remap picks the object the copy should refer to. It returns a more general type, so the
        // result is cast back to T, and a result that is not a T leaves the copy's reference
        // empty.
        dst = dynamic_cast<T*>(ctx.Remap(original));
    }
    static Json Schema() {
        // The inner braces hold two plain strings, not key and value pairs, so they become the
        // array ["string", "null"].
        return Json{{"type", {"string", "null"}}, {"description", Name()}};
    }
};

template <class V>
struct FieldTraits<std::vector<V>> {
    // Names nest with the type: a vector of vectors of int is called "list of list of int".
    static std::string Name() { return "list of " + FieldTraits<V>::Name(); }
    static bool Read(const Json& j, std::vector<V>& out, ReadContext& ctx) {
        if (!j.is_array()) return ctx.Fail("expected a list, got " + DescribeJson(j));
        // Elements are gathered here and moved into the field at the end, so a bad one changes
        // nothing: [1, 2, "x"] for a list of ints fails at index 2 and the field keeps its old
        // contents.
        std::vector<V> values;
        values.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            // Lives for one turn of the loop, so the context carries index i only while that
            // element is read.
            ReadContext::Scope scope(ctx, i);
            // Each element starts from a default value, not from what the old list held at the
            // same index.
            V value{};
            if (!FieldTraits<V>::Read(j[i], value, ctx)) return false;
            values.push_back(std::move(value));
        }
        out = std::move(values);
        return true;
    }
    static Json Write(const std::vector<V>& values) {
        Json array = Json::array();
        for (const V& v : values) array.push_back(FieldTraits<V>::Write(v));
        return array;
    }
    // Elements are copied through their own traits, because assigning the whole vector would skip
    // the remapping of references inside them. The resize drops surplus target elements and
    // creates missing ones, so V needs a default constructor.
    static void Copy(std::vector<V>& dst, const std::vector<V>& src, CloneContext& ctx) {
        dst.resize(src.size());
        for (std::size_t i = 0; i < src.size(); ++i) FieldTraits<V>::Copy(dst[i], src[i], ctx);
    }
    static Json Schema() { return Json{{"type", "array"}, {"items", FieldTraits<V>::Schema()}}; }
};

template <class... Args>
struct FieldTraits<EventHook<Args...>> {
    static std::string Name() { return "event hook"; }
    static bool Read(const Json& j, EventHook<Args...>& out, ReadContext& ctx) {
        // The test must be if constexpr: element 0 of an empty argument list doesn't exist, so the
        // other branch would not compile for a hook without arguments.
        if constexpr (sizeof...(Args) == 0) {
            return ReadHookCalls(j, out, typeid(void), ctx);
        } else {
            using Argument = std::decay_t<std::tuple_element_t<0, std::tuple<Args...>>>;
            // Only the first argument type is handed on, whatever the number of arguments, with
            // const and reference stripped: a hook taking const float& is read as one taking
            // float.
            return ReadHookCalls(j, out, typeid(Argument), ctx);
        }
    }
    static Json Write(const EventHook<Args...>& hook) { return WriteHookCalls(hook); }
    static void Copy(EventHook<Args...>& dst, const EventHook<Args...>& src, CloneContext& ctx) {
        CopyHookCalls(dst, src, ctx);
    }
    static Json Schema() { return Json{{"$ref", "#/$defs/EventHook"}}; }
};

}  // namespace engine
