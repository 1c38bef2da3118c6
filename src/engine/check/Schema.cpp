#include "engine/check/Schema.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationCurve.h"
#include "engine/backends/headless/Scenario.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
namespace {

// Defaults come from float fields; written as the shortest decimal that reads back as the same
// float, "0.8" rather than "0.800000011920929".
Json Rounded(const Json& value) {
    if (value.is_number_float()) {
        const double number = value.get<double>();
        for (int precision = 1; precision <= 17; ++precision) {
            char text[40];
            std::snprintf(text, sizeof text, "%.*g", precision, number);
            const double back = std::strtod(text, nullptr);
            if (static_cast<float>(back) == static_cast<float>(number)) return back;
        }
        return number;
    }
    if (value.is_array() || value.is_object()) {
        Json out = value;
        for (auto& item : out) item = Rounded(item);
        return out;
    }
    return value;
}

std::vector<const TypeInfo*> TypesOf(TypeKind kind, bool creatableOnly) {
    std::vector<const TypeInfo*> types;
    for (const TypeInfo* type : TypeRegistry::All()) {
        if (type->Kind() == kind && (!creatableOnly || type->IsCreatable())) types.push_back(type);
    }
    return types;
}

std::string RefTo(std::string_view name) { return "#/$defs/" + std::string(name); }

// The properties of a type's fields, each described with its type and default.
Json FieldProperties(const TypeInfo& type) {
    const Json defaults = type.Defaults();
    Json properties = Json::object();
    for (const FieldInfo* field : type.AllFields()) {
        Json schema = field->schema ? field->schema() : Json::object();
        std::string description = field->TypeName();
        if (defaults.is_object() && defaults.contains(field->name)) {
            description += "; default " + Rounded(defaults[field->name]).dump();
        }
        if (!field->refers.empty()) description += "; names a " + field->refers;
        schema["description"] = description;
        properties[field->name] = std::move(schema);
    }
    return properties;
}

Json TypeDefinition(const TypeInfo& type) {
    Json definition{{"type", "object"}, {"properties", FieldProperties(type)}};
    if (!type.Doc().empty()) definition["description"] = type.Doc();
    // Records stand alone; components and data assets are closed by the node that holds them,
    // which adds "type", "enabled" and "path".
    if (type.Kind() == TypeKind::Record) definition["additionalProperties"] = false;
    return definition;
}

// { "type": one of `types`, and the fields of the type it names }, closed to other keys.
Json TypedObject(const std::vector<const TypeInfo*>& types, const Json& extraProperties) {
    Json names = Json::array();
    Json branches = Json::array();
    for (const TypeInfo* type : types) {
        names.push_back(type->Name());
        branches.push_back(Json{{"if", {{"properties", {{"type", {{"const", type->Name()}}}}}, {"required", {"type"}}}},
                                {"then", {{"$ref", RefTo(type->Name())}}}});
    }
    Json properties = extraProperties;
    properties["type"] = Json{{"enum", names}};
    return Json{{"type", "object"},
                {"required", {"type"}},
                {"properties", properties},
                {"allOf", branches},
                {"unevaluatedProperties", false}};
}

Json NumberArray(int minCount, int count) { return detail::NumberArraySchema(minCount, count); }

void AddContentDefinitions(Json& defs) {
    const Json string{{"type", "string"}};
    const Json boolean{{"type", "boolean"}};
    for (const TypeInfo* type : TypeRegistry::All()) {
        if (type->Kind() == TypeKind::Enum) {
            Json names = Json::array();
            for (const EnumValue& value : type->EnumValues()) names.push_back(value.name);
            Json definition{{"anyOf", {{{"enum", names}}, {{"type", "integer"}}}}};
            if (!type->Doc().empty()) definition["description"] = type->Doc();
            defs[type->Name()] = definition;
        } else if (type->Kind() != TypeKind::Object) {
            defs[type->Name()] = TypeDefinition(*type);
        }
    }
    defs["EventHook"] = Json{
        {"description", "a list of calls { \"call\": \"#id/Type.Operation\", \"arg\": value }"},
        {"type", {"array", "null"}},
        {"items",
         {{"type", "object"},
          {"required", {"call"}},
          {"properties", {{"call", {{"type", "string"}, {"pattern", "^#[^/]+/.+\\.[^./]+$"}}}, {"arg", Json::object()}}},
          {"additionalProperties", false}}}};
    defs["Transform"] = Json{{"type", "object"},
                             {"properties",
                              {{"position", NumberArray(3, 3)},
                               {"rotation", FieldTraits<Quaternion>::Schema()},
                               {"scale", NumberArray(3, 3)}}},
                             {"additionalProperties", false}};
    const auto components = TypesOf(TypeKind::Component, false);
    defs["Component"] = TypedObject(TypesOf(TypeKind::Component, true), Json{{"enabled", boolean}});
    const Json id{{"type", "string"}, {"minLength", 1}};
    defs["Override"] = Json{
        {"anyOf",
         {TypedObject(components, Json{{"enabled", boolean}, {"path", string}, {"id", id}}),
          Json{{"type", "object"},
               {"description", "names the object at \"path\" for the references of this file"},
               {"required", {"id"}},
               {"properties", {{"path", string}, {"id", id}}},
               {"additionalProperties", false}}}}};
    defs["Object"] = Json{
        {"description", "a scene object, or a copy of a template when it names one"},
        {"type", "object"},
        {"properties",
         {{"id", id},
          {"name", string},
          {"active", boolean},
          {"layer", {{"type", "integer"}, {"minimum", 0}, {"maximum", 31}}},
          {"transform", {{"$ref", RefTo("Transform")}}},
          {"components", {{"type", "array"}, {"items", {{"$ref", RefTo("Component")}}}}},
          {"children", {{"type", "array"}, {"items", {{"$ref", RefTo("Object")}}}}},
          {"template", string},
          {"overrides", {{"type", "array"}, {"items", {{"$ref", RefTo("Override")}}}}}}},
        {"additionalProperties", false},
        {"if", {{"required", {"template"}}}},
        {"then", {{"not", {{"required", {"components"}}}}}},
        {"else", {{"not", {{"required", {"overrides"}}}}}}};
    defs["Scene"] = Json{{"type", "object"},
                         {"required", {"objects"}},
                         {"properties", {{"objects", {{"type", "array"}, {"items", {{"$ref", RefTo("Object")}}}}}}},
                         {"additionalProperties", false}};
    defs["Template"] = Json{{"$ref", RefTo("Object")}};
    defs["DataAsset"] = TypedObject(TypesOf(TypeKind::DataAsset, true), Json::object());
}

void AddAnimationDefinitions(Json& defs) {
    const Json number{{"type", "number"}};
    const Json positive{{"type", "number"}, {"exclusiveMinimum", 0}};
    const Json string{{"type", "string"}};
    Json properties = Json::array();
    for (int i = 0; i < kAnimatedPropertyCount; ++i) {
        properties.push_back(std::string(AnimatedPropertyName(static_cast<AnimatedProperty>(i))));
    }
    Json curve = FieldTraits<AnimationCurve>::Schema();
    curve["properties"]["path"] = string;
    curve["properties"]["property"] = Json{{"enum", properties}};
    curve["required"] = Json{"property", "keys"};
    defs["AnimationClip"] = Json{
        {"type", "object"},
        {"properties",
         {{"name", string},
          {"length", positive},
          {"frameRate", positive},
          {"loop", {{"type", "boolean"}}},
          {"curves", {{"type", "array"}, {"items", curve}}},
          {"events",
           {{"type", "array"},
            {"items",
             {{"type", "object"},
              {"required", {"operation"}},
              {"properties", {{"time", number}, {"frame", number}, {"operation", string}, {"arg", Json::object()}}},
              {"additionalProperties", false}}}}}}},
        {"additionalProperties", false}};
    const Json parameter{{"type", "object"},
                         {"required", {"name", "type"}},
                         {"properties",
                          {{"name", string},
                           {"type", {{"enum", {"trigger", "bool", "int", "float"}}}},
                           {"default", {{"type", {"boolean", "number"}}}}}},
                         {"additionalProperties", false}};
    const Json condition{{"type", "object"},
                         {"required", {"parameter", "mode"}},
                         {"properties",
                          {{"parameter", string},
                           {"mode", {{"enum", {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"}}}},
                           {"threshold", number}}},
                         {"additionalProperties", false}};
    const Json transition{{"type", "object"},
                          {"required", {"to"}},
                          {"properties",
                           {{"to", string},
                            {"conditions", {{"type", "array"}, {"items", condition}}},
                            {"hasExitTime", {{"type", "boolean"}}},
                            {"exitTime", number},
                            {"duration", number},
                            {"canTransitionToSelf", {{"type", "boolean"}}}}},
                          {"additionalProperties", false}};
    const Json state{{"type", "object"},
                     {"required", {"name"}},
                     {"properties",
                      {{"name", string},
                       {"clip", string},
                       {"speed", number},
                       {"loop", {{"type", "boolean"}}},
                       {"transitions", {{"type", "array"}, {"items", transition}}}}},
                     {"additionalProperties", false}};
    const Json layer{{"type", "object"},
                     {"required", {"states"}},
                     {"properties",
                      {{"name", string},
                       {"defaultState", string},
                       {"states", {{"type", "array"}, {"items", state}}},
                       {"anyState", {{"type", "array"}, {"items", transition}}}}},
                     {"additionalProperties", false}};
    defs["AnimatorController"] = Json{{"type", "object"},
                                      {"required", {"layers"}},
                                      {"properties",
                                       {{"parameters", {{"type", "array"}, {"items", parameter}}},
                                        {"layers", {{"type", "array"}, {"items", layer}}}}},
                                      {"additionalProperties", false}};
}

void AddScenarioDefinitions(Json& defs) {
    const Json string{{"type", "string"}};
    const Json number{{"type", "number"}};
    const Json boolean{{"type", "boolean"}};
    const Json any = Json::object();
    // What the built-in actions take; actions other subsystems register take any value here
    // and are checked when the scenario is read.
    const std::map<std::string, Json> known = {
        {"look", string},
        {"key", string},
        {"keyDown", string},
        {"keyUp", string},
        {"type", string},
        {"pause", boolean},
        {"resume", boolean},
        {"timeScale", number},
        {"loadScene", string},
        {"setting", {{"type", "object"}}},
        {"click", string},
        {"press", string},
        {"closeViewer", boolean},
        {"touch",
         {{"type", "object"},
          {"properties",
           {{"finger", {{"type", "integer"}}},
            {"phase", {{"enum", {"began", "moved", "stationary", "ended", "canceled"}}}},
            {"position", NumberArray(2, 2)}}}}},
        {"call",
         {{"type", "object"},
          {"required", {"object", "call"}},
          {"properties", {{"object", string}, {"call", string}, {"arg", any}}}}},
        {"expect", {{"type", "object"}}},
    };
    Json actions = Json::array();
    Json stepProperties{{"at", {{"type", "number"}, {"minimum", 0}}}};
    for (const std::string& name : ScenarioActions::Names()) {
        actions.push_back(name);
        auto it = known.find(name);
        stepProperties[name] = it != known.end() ? it->second : any;
    }
    Json oneAction = Json::array();
    for (const Json& name : actions) oneAction.push_back(Json{{"required", {name}}});
    defs["ScenarioActionStep"] = Json{{"type", "object"},
                                      {"required", {"at"}},
                                      {"properties", stepProperties},
                                      {"additionalProperties", false},
                                      {"oneOf", oneAction}};
    // A step that waits: its condition is an expectation, its "then" steps are timed from the
    // moment the condition holds.
    defs["ScenarioWhenStep"] = Json{
        {"type", "object"},
        {"required", {"at", "when"}},
        {"properties",
         {{"at", stepProperties["at"]},
          {"when", {{"type", "object"}}},
          {"within", {{"type", "number"}, {"exclusiveMinimum", 0}}},
          {"then", {{"type", "array"}, {"items", {{"$ref", RefTo("ScenarioStep")}}}}}}},
        {"additionalProperties", false}};
    const Json stepKinds =
        Json::array({Json{{"$ref", RefTo("ScenarioActionStep")}}, Json{{"$ref", RefTo("ScenarioWhenStep")}}});
    defs["ScenarioStep"] = Json{{"oneOf", stepKinds}};
    defs["Scenario"] = Json{
        {"type", "object"},
        {"required", {"startScene", "timeline"}},
        {"properties",
         {{"startScene", string},
          {"delta", {{"type", "number"}, {"exclusiveMinimum", 0}}},
          {"duration", {{"type", "number"}, {"minimum", 0}}},
          {"viewer", string},
          {"allowErrors", {{"type", "boolean"}}},
          {"device", {{"type", "object"}}},
          {"settings", {{"type", "object"}, {"additionalProperties", {{"type", {"string", "number"}}}}}},
          {"timeline", {{"type", "array"}, {"items", {{"$ref", RefTo("ScenarioStep")}}}}}}},
        {"additionalProperties", true}};
}

const std::map<std::string, std::string>& KindRoots() {
    static const std::map<std::string, std::string> roots = {
        {"scene", "Scene"},
        {"template", "Template"},
        {"data-asset", "DataAsset"},
        {"animation-clip", "AnimationClip"},
        {"animator-controller", "AnimatorController"},
        {"scenario", "Scenario"},
    };
    return roots;
}

}  // namespace

const std::vector<std::string>& SchemaKinds() {
    static const std::vector<std::string> kinds = {"scene",          "template",           "data-asset",
                                                   "animation-clip", "animator-controller", "scenario"};
    return kinds;
}

Json ContentSchema(std::string_view kind) {
    Json defs = Json::object();
    AddContentDefinitions(defs);
    AddAnimationDefinitions(defs);
    AddScenarioDefinitions(defs);
    Json schema{{"$schema", "https://json-schema.org/draft/2020-12/schema"}};
    if (kind.empty()) {
        schema["title"] = "Brambleton content or scenario file";
        Json any = Json::array();
        for (const std::string& k : SchemaKinds()) any.push_back(Json{{"$ref", RefTo(KindRoots().at(k))}});
        schema["anyOf"] = any;
    } else {
        auto root = KindRoots().find(std::string(kind));
        if (root == KindRoots().end()) return nullptr;
        schema["title"] = "Brambleton " + std::string(kind) + " file";
        schema["$ref"] = RefTo(root->second);
    }
    schema["$defs"] = std::move(defs);
    return schema;
}

namespace {

std::string Namespace(const TypeInfo& type) {
    const std::string& name = type.Name();
    const auto dot = name.rfind('.');
    // A nested type ("Corvane.Brambleton.LookableObject.LookEvent") is named after its outer type.
    return dot == std::string::npos ? std::string("(engine)") : name.substr(0, dot);
}

std::string Cell(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '|') {
            out += "\\|";
        } else if (c == '\n') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

void Section(std::string& out, const std::string& title, const std::vector<const TypeInfo*>& types) {
    out += "## " + title + "\n\n";
    for (const TypeInfo* type : types) {
        out += "### `" + type->Name() + "`\n\n";
        out += "Namespace: `" + Namespace(*type) + "`";
        if (type->Base() != nullptr) out += "; derives from `" + type->Base()->Name() + "`";
        if (type->Kind() == TypeKind::Component && !type->IsCreatable()) out += "; abstract (content cannot add it)";
        out += ".\n";
        if (!type->Doc().empty()) out += "\n" + type->Doc() + "\n";
        if (type->Kind() == TypeKind::Enum) {
            out += "\nValues:";
            for (const EnumValue& value : type->EnumValues()) out += " `" + value.name + "`";
            out += "\n\n";
            continue;
        }
        const auto fields = type->AllFields();
        const Json defaults = type->Defaults();
        if (!fields.empty()) {
            out += "\n| field | type | default | names |\n| --- | --- | --- | --- |\n";
            for (const FieldInfo* field : fields) {
                std::string value = "—";
                if (defaults.is_object() && defaults.contains(field->name)) {
                    value = "`" + Rounded(defaults[field->name]).dump() + "`";
                }
                std::string refers = field->refers.empty() ? "" : field->refers;
                if (!field->refersWhen.empty()) refers += " (when `" + field->refersWhen + "`)";
                out += "| `" + field->name + "` | " + Cell(field->TypeName()) + " | " + Cell(value) + " | " + refers +
                       " |\n";
            }
        }
        const auto operations = type->AllOperations();
        if (!operations.empty()) {
            out += "\nOperations:";
            for (const OperationInfo* op : operations) {
                out += " `" + op->name + "(" + op->argumentTypeName + ")`";
                if (!op->refers.empty()) out += " (names a " + op->refers + ")";
            }
            out += "\n";
        }
        out += "\n";
    }
}

}  // namespace

std::string ComponentReference() {
    std::string out =
        "# Component reference\n\n"
        "Every type content may name, generated from the type registry by\n"
        "`brambleton schema --reference docs/COMPONENTS.md`; do not edit it by hand (CI fails when it is\n"
        "stale). Fields are listed in order, base types' first, with their type and default; a value\n"
        "left out of a file keeps the default. \"names\" says what a text value refers to outside its\n"
        "file, which `brambleton check` resolves. Operations are what a hook call or a scenario step may\n"
        "call, with the argument type they take (`\"arg\"`).\n\n";
    Section(out, "Components", TypesOf(TypeKind::Component, false));
    Section(out, "Data assets", TypesOf(TypeKind::DataAsset, false));
    Section(out, "Records", TypesOf(TypeKind::Record, false));
    Section(out, "Enums", TypesOf(TypeKind::Enum, false));
    Section(out, "The scene object", TypesOf(TypeKind::Object, false));
    while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
    return out;
}

}  // namespace engine
