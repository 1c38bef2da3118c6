/*
 * Turns JSON into engine values and back, with error messages meant for whoever wrote the JSON. It
 * covers rotations, colours, layer masks, references, event hook calls, and the reflected records
 * and enums described by a TypeInfo. Readers report a failure through ReadContext::Fail and return
 * at once; the Scope objects opened around list items and keys tell the context where the reader
 * is. References are resolved while reading, through the context's findObject, so the objects they
 * name have to be findable by then. Hook calls use the same lookup and then pick an operation from
 * the target's type.
 */
#include "engine/reflection/FieldTraits.h"

#include <cstdlib>

#include "engine/reflection/MemberPath.h"
#include "engine/reflection/Suggest.h"

namespace engine {

std::string DescribeJson(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "the number " + value.dump();
        case Json::value_t::string: return "the string " + JsonPreview(value);
        case Json::value_t::array: return "a list";
        case Json::value_t::object: return "an object";
        default: return "a value of another kind";
    }
}

namespace detail {

// out must have room for count floats. A shorter list leaves the remaining entries as the caller
// set them, which is how a colour of three numbers keeps its alpha of 1. Entries before a bad item
// have already been written, so the callers here pass a scratch array.
bool ReadNumbers(const Json& j, float* out, int minCount, int count, std::string_view what, ReadContext& ctx) {
    const auto size = static_cast<int>(j.is_array() ? j.size() : 0);
    if (!j.is_array() || size < minCount || size > count) {
        return ctx.Fail("expected " + std::string(what) + ", got " + DescribeJson(j));
    }
    for (int i = 0; i < size; ++i) {
        const Json& item = j[static_cast<std::size_t>(i)];
        // The number test comes first because get<double>() throws on other kinds of value.
        if (!item.is_number() || !std::isfinite(item.get<double>())) {
            ReadContext::Scope scope(ctx, static_cast<std::size_t>(i));
            return ctx.Fail("expected a number, got " + DescribeJson(item));
        }
        out[i] = item.get<float>();
    }
    return true;
}

Json NumberArraySchema(int minCount, int count) {
    return Json{{"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", minCount}, {"maxItems", count}};
}

}  // namespace detail

bool FieldTraits<Quaternion>::Read(const Json& j, Quaternion& out, ReadContext& ctx) {
    float v[4] = {};
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        return ctx.Fail("expected Euler angles [x, y, z] in degrees or a quaternion [x, y, z, w], got " +
                        DescribeJson(j));
    }
    if (!detail::ReadNumbers(j, v, 3, 4, "[x, y, z] or [x, y, z, w]", ctx)) return false;
    if (j.size() == 3) {
        out = Quaternion::Euler(v[0], v[1], v[2]);
        return true;
    }
    // Scales to unit length, so [0, 0, 0, 2] reads as [0, 0, 0, 1]; a length near 0 has no
    // direction to keep and is refused.
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2] + v[3] * v[3]);
    if (length < 1e-6f) return ctx.Fail("a rotation quaternion cannot be all zeros");
    out = Quaternion(v[0] / length, v[1] / length, v[2] / length, v[3] / length);
    return true;
}

Json FieldTraits<Quaternion>::Write(const Quaternion& q) {
    const Vector3 e = q.EulerAngles();
    return Json::array({e.x, e.y, e.z});
}

Json FieldTraits<Quaternion>::Schema() { return detail::NumberArraySchema(3, 4); }

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool FieldTraits<Color>::Read(const Json& j, Color& out, ReadContext& ctx) {
    if (j.is_string()) {
        const std::string text = j.get<std::string>();
        if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
            return ctx.Fail("expected a colour such as \"#FF8800\" or \"#FF880080\", got " + DescribeJson(j));
        }
        // Alpha starts at 1 for the short form. #FF8800 gives 255/255 = 1, 136/255 (about 0.53)
        // and 0.
        float channels[4] = {1, 1, 1, 1};
        // The size of 7 or 9 makes text[i + 1] exist on every round and keeps c within 0..3.
        for (std::size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
            const int hi = HexDigit(text[i]);
            const int lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0) return ctx.Fail("\"" + text + "\" is not a hexadecimal colour");
            channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    float v[4] = {0, 0, 0, 1};
    if (!detail::ReadNumbers(j, v, 3, 4, "a colour [r, g, b] or [r, g, b, a]", ctx)) return false;
    out = Color(v[0], v[1], v[2], v[3]);
    return true;
}

Json FieldTraits<Color>::Schema() {
    return Json{{"oneOf", {detail::NumberArraySchema(3, 4), {{"type", "string"}, {"pattern", "^#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?$"}}}}};
}

bool FieldTraits<LayerMask>::Read(const Json& j, LayerMask& out, ReadContext& ctx) {
    if (j.is_number_integer()) {
        // The JSON library counts unsigned numbers as integers too. One beyond 32 bits is turned
        // into -1 instead of being read as signed, so it fails the same range check as a negative
        // number.
        const bool huge = j.is_number_unsigned() && j.get<unsigned long long>() > 0xFFFFFFFFull;
        const long long bits = huge ? -1 : j.get<long long>();
        if (bits < 0 || bits > 0xFFFFFFFFLL) return ctx.Fail("a layer mask must lie in 0..4294967295");
        out.value = static_cast<std::uint32_t>(bits);
        return true;
    }
    if (!j.is_array()) return ctx.Fail("expected a layer mask (a number or a list of layers), got " + DescribeJson(j));
    LayerMask mask;
    for (std::size_t i = 0; i < j.size(); ++i) {
        ReadContext::Scope scope(ctx, i);
        if (!j[i].is_number_integer() || j[i].get<long long>() < 0 || j[i].get<long long>() > 31) {
            return ctx.Fail("a layer is a whole number in 0..31, got " + DescribeJson(j[i]));
        }
        // Layer n sets bit n, so [0, 3] sets the bits worth 1 and 8. The range check above keeps
        // the shift below 32, from where on it would be undefined.
        mask.value |= 1u << j[i].get<int>();
    }
    out = mask;
    return true;
}

Json FieldTraits<LayerMask>::Schema() {
    return Json{{"oneOf",
                 {{{"type", "integer"}, {"minimum", 0}},
                  {{"type", "array"}, {"items", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}}}}}};
}

namespace {

struct ParsedReference {
    std::string id;
    std::string typeName;
};

bool ParseReference(const Json& value, ParsedReference& out, ReadContext& ctx) {
    if (!value.is_string()) return ctx.Fail("expected a reference such as \"#id\", got " + DescribeJson(value));
    const std::string text = value.get<std::string>();
    if (text.size() < 2 || text[0] != '#') {
        return ctx.Fail("a reference is written \"#id\" or \"#id/Type\", got \"" + text + "\"");
    }
    const auto slash = text.find('/');
    // In "#door/Hinge" the slash is at 5, so the id is the 4 characters from 1 on and the type is
    // what follows the slash. With no slash, or nothing after it, typeName is empty.
    out.id = text.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    out.typeName = slash == std::string::npos ? "" : text.substr(slash + 1);
    if (out.id.empty()) return ctx.Fail("the reference \"" + text + "\" has no id");
    return true;
}

// Reports the missing object itself, so a caller only has to stop on null. A context without a
// findObject finds nothing.
SceneObject* FindReferenced(const std::string& id, ReadContext& ctx) {
    SceneObject* object = ctx.findObject ? ctx.findObject(id) : nullptr;
    if (object == nullptr) {
        ctx.Fail("dangling reference \"#" + id + "\": no object in this file has the id \"" + id + "\"");
    }
    return object;
}

}  // namespace

// A null result means the failure is already reported. A bare "#id" stands for the object itself
// where that is wanted or fits, otherwise for its first fitting component. "#id/Type" names the
// part to use, which still has to pass fits, since an existing type need not suit the field.
Object* ReadObjectReference(const Json& value, ReadContext& ctx, bool wantsSceneObject, bool (*fits)(Object*),
                            std::string_view wantedName) {
    ParsedReference ref;
    if (!ParseReference(value, ref, ctx)) return nullptr;
    SceneObject* object = FindReferenced(ref.id, ctx);
    if (object == nullptr) return nullptr;
    if (ref.typeName.empty()) {
        if (wantsSceneObject || fits(object)) return object;
        for (const auto& component : object->Components()) {
            if (fits(component.get())) return component.get();
        }
        ctx.Fail("\"#" + ref.id + "\" has no " + std::string(wantedName));
        return nullptr;
    }
    const TypeInfo* type = TypeRegistry::Find(ref.typeName);
    if (type == nullptr) {
        ctx.Fail("unknown type \"" + ref.typeName + "\"" + DidYouMean(ref.typeName, TypeRegistry::NamesOf(TypeKind::Component)));
        return nullptr;
    }
    Object* candidate = MemberOwner(*object, *type);
    if (candidate == nullptr) {
        ctx.Fail("\"#" + ref.id + "\" has no component of type " + ref.typeName);
        return nullptr;
    }
    if (!fits(candidate)) {
        ctx.Fail("\"#" + ref.id + "/" + ref.typeName + "\" is not a " + std::string(wantedName));
        return nullptr;
    }
    return candidate;
}

namespace {

// The call is added as the last step, so a refused one leaves the hook as it was. Path, object,
// type, target and operation are resolved in that order, each from the ones before it.
bool ReadHookCall(const Json& item, EventHookBase& hook, std::type_index argumentType, ReadContext& ctx) {
    if (!item.is_object()) return ctx.Fail("a hook call is an object {\"call\": \"#id/Type.Operation\"}");
    for (const auto& [key, unused] : item.items()) {
        if (key != "call" && key != "arg") {
            return ctx.Fail("unknown key \"" + key + "\" in a hook call (only \"call\" and \"arg\")");
        }
    }
    if (!item.contains("call") || !item["call"].is_string()) {
        return ctx.Fail("a hook call needs \"call\": \"#id/Type.Operation\"");
    }
    ReadContext::Scope callScope(ctx, "call");
    const std::string text = item["call"].get<std::string>();
    const std::optional<MemberPath> path =
        text.size() > 1 && text[0] == '#' ? ParseMemberPath(std::string_view(text).substr(1), true) : std::nullopt;
    if (!path) return ctx.Fail("a hook call is written \"#id/Type.Operation\", got \"" + text + "\"");
    const std::string& id = path->object;
    const std::string& typeName = path->type;
    const std::string& operationName = path->member;
    SceneObject* object = FindReferenced(id, ctx);
    if (object == nullptr) return false;
    const TypeInfo* type = TypeRegistry::Find(typeName);
    if (type == nullptr) {
        std::vector<std::string_view> names = TypeRegistry::NamesOf(TypeKind::Component);
        // A call may also name SceneObject itself, which the list of component names does not
        // supply, so it is added to the suggestions.
        names.push_back("SceneObject");
        return ctx.Fail("unknown type \"" + typeName + "\"" + DidYouMean(typeName, names));
    }
    Object* target = MemberOwner(*object, *type);
    if (target == nullptr) return ctx.Fail("\"#" + id + "\" has no component of type " + typeName);
    const bool hasArgument = item.contains("arg");
    // Overloads: the call's own "arg" picks the one taking an argument; without it, the one taking
    // none, else (for a typed hook) one taking the hook's argument.
    const OperationInfo* operation = type->FindOperation(operationName, hasArgument);
    if (operation == nullptr && !hasArgument) operation = type->FindOperation(operationName, true);
    if (operation == nullptr) {
        // The name exists but not in the fitting form, so the message speaks of the argument
        // instead of an unknown operation.
        if (type->FindOperation(operationName) != nullptr) {
            return ctx.Fail(typeName + "." + operationName + (hasArgument ? " takes no argument; remove \"arg\"" : " takes an argument; give it with \"arg\""));
        }
        return ctx.Fail("unknown operation \"" + operationName + "\" of " + typeName +
                        DidYouMean(operationName, type->OperationNames()));
    }
    HookCall call;
    call.target = target;
    call.operation = operation;
    call.text = text;
    if (hasArgument) {
        ReadContext::Scope argScope(ctx, "arg");
        // The argument is converted now and kept in the call, so a value of the wrong kind fails
        // on reading and not when the event fires.
        if (!operation->readArgument(item["arg"], call.argument, ctx)) return false;
    } else if (operation->TakesArgument()) {
        // No "arg" was given, so the event has to supply the value. The two types must be
        // identical: a hook passing an int cannot feed an operation taking a float.
        if (operation->argumentType != argumentType) {
            return ctx.Fail(typeName + "." + operationName + " takes an argument (" + operation->argumentTypeName +
                            "); give it with \"arg\"");
        }
        call.passesEventArgument = true;
    }
    hook.AddAuthoredCall(std::move(call));
    return true;
}

}  // namespace

// Null counts as a list without calls. Reading adds to the hook without clearing it and stops at
// the first bad entry, by when the calls before it are already added.
bool ReadHookCalls(const Json& value, EventHookBase& hook, std::type_index argumentType, ReadContext& ctx) {
    if (value.is_null()) return true;
    if (!value.is_array()) return ctx.Fail("an event hook is a list of calls, got " + DescribeJson(value));
    for (std::size_t i = 0; i < value.size(); ++i) {
        ReadContext::Scope scope(ctx, i);
        if (!ReadHookCall(value[i], hook, argumentType, ctx)) return false;
    }
    return true;
}

void CopyHookCalls(EventHookBase& target, const EventHookBase& source, CloneContext& context) {
    // Each call is copied, so changing its target leaves the source alone. The clone context maps
    // the target; one that is gone stays as it is.
    for (HookCall call : source.AuthoredCalls()) {
        if (Object* original = call.target.Get()) call.target = context.Remap(original);
        target.AddAuthoredCall(std::move(call));
    }
}

Json WriteHookCalls(const EventHookBase& hook) {
    Json calls = Json::array();
    for (const HookCall& call : hook.AuthoredCalls()) calls.push_back(Json{{"call", call.text}});
    return calls;
}

// record must point to a value of the type that type describes, since the field readers get it
// untyped. Only the keys present are read, so a field left out keeps the value it has. Reading
// stops at the first failure, with the keys before it already stored.
bool ReadRecord(const TypeInfo& type, void* record, const Json& value, ReadContext& ctx) {
    if (!value.is_object()) return ctx.Fail("expected an object of " + type.Name() + ", got " + DescribeJson(value));
    for (const auto& [key, item] : value.items()) {
        const FieldInfo* field = type.FindField(key);
        ReadContext::Scope scope(ctx, key);
        if (field == nullptr) {
            return ctx.Fail("unknown field \"" + key + "\" of " + type.Name() + DidYouMean(key, type.FieldNames()));
        }
        if (!field->read(record, item, ctx)) return false;
    }
    return true;
}

Json WriteRecord(const TypeInfo& type, const void* record) {
    Json out = Json::object();
    for (const FieldInfo* field : type.AllFields()) out[field->name] = field->write(record);
    return out;
}

void CopyRecord(const TypeInfo& type, void* target, const void* source, CloneContext& context) {
    for (const FieldInfo* field : type.AllFields()) field->copy(target, source, context);
}

// Accepts a value's exact name or its number, and the number only when a listed value has it, so a
// sum of flags without an entry of its own is refused. out is set only on success.
bool ReadEnum(const TypeInfo& type, const Json& value, long long& out, ReadContext& ctx) {
    if (value.is_string()) {
        const std::string name = value.get<std::string>();
        for (const EnumValue& v : type.EnumValues()) {
            if (v.name == name) {
                out = v.value;
                return true;
            }
        }
        std::string known;
        std::vector<std::string_view> names;
        for (const EnumValue& v : type.EnumValues()) {
            known += (known.empty() ? "" : ", ") + v.name;
            names.push_back(v.name);
        }
        return ctx.Fail("\"" + name + "\" is not a value of " + type.Name() + " (" + known + ")" +
                        DidYouMean(name, names));
    }
    if (value.is_number_integer()) {
        const long long number = value.get<long long>();
        for (const EnumValue& v : type.EnumValues()) {
            if (v.value == number) {
                out = number;
                return true;
            }
        }
        return ctx.Fail(std::to_string(number) + " is not a value of " + type.Name());
    }
    return ctx.Fail("expected a value name of " + type.Name() + ", got " + DescribeJson(value));
}

// With no matching entry the number itself is returned as text; where two names share a value, the
// first listed wins.
std::string EnumName(const TypeInfo& type, long long value) {
    for (const EnumValue& v : type.EnumValues()) {
        if (v.value == value) return v.name;
    }
    return std::to_string(value);
}

}  // namespace engine
