#include "engine/scenes/ContentBuilder.h"

#include <map>
#include <memory>

#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/scenes/ObjectTemplate.h"

namespace engine {
namespace {

// Deeper trees than this are refused; real content is a handful of levels deep.
constexpr int kMaxDepth = 64;

using IdMap = std::map<std::string, SceneObject*, std::less<>>;

// Field values waiting for every object of the file to exist, so references can point anywhere.
struct PendingFields {
    Object* target = nullptr;
    const TypeInfo* type = nullptr;
    const Json* fields = nullptr;  // an object whose keys are field names
    std::vector<std::string> skip;  // keys of the node that are not fields ("type", "path")
    std::shared_ptr<IdMap> scope;
    std::string file;
    std::vector<std::string> path;
};

class Build {
public:
    Build(World& world, ResourceStore* store) : world_(world), store_(store) {}

    std::vector<SceneObject*> created;  // top objects made so far, removed again on failure
    Transform* outerParent = nullptr;   // the parent a template copy goes under, not built here
    std::string error;

    // Creates the object of one node (object or template instance), then its children.
    SceneObject* Node(const Json& node, Scene& scene, Transform* parent, const std::shared_ptr<IdMap>& scope,
                      const std::string& file, std::vector<std::string>& path, int depth) {
        if (depth > kMaxDepth) return Fail(file, path, "objects are nested too deeply (more than 64 levels)");
        if (!node.is_object()) return Fail(file, path, "an object is written { \"name\": ..., \"components\": [...] }");
        static const std::vector<std::string> kObjectKeys = {"id", "name", "active", "layer", "transform",
                                                             "components", "children", "template", "overrides"};
        for (const auto& [key, unused] : node.items()) {
            if (std::find(kObjectKeys.begin(), kObjectKeys.end(), key) == kObjectKeys.end()) {
                path.push_back(key);
                return Fail(file, path, "unknown key \"" + key + "\" of an object");
            }
        }
        SceneObject* object = nullptr;
        if (node.contains("template")) {
            if (node.contains("components")) {
                path.push_back("components");
                return Fail(file, path, "a template instance takes \"overrides\", not \"components\"");
            }
            object = Instance(node, scene, parent, scope, file, path, depth);
        } else {
            if (node.contains("overrides")) {
                path.push_back("overrides");
                return Fail(file, path, "\"overrides\" belongs to template instances");
            }
            object = &world_.CreateObject("New Object", scene);
            if (parent != nullptr) object->GetTransform().SetParent(parent, false);
            if (parent == nullptr || parent == outerParent) created.push_back(object);
            if (!Components(node, *object, scope, file, path)) return nullptr;
        }
        if (object == nullptr) return nullptr;
        if (!Header(node, *object, scope, file, path)) return nullptr;
        if (node.contains("children")) {
            path.push_back("children");
            const Json& children = node["children"];
            if (!children.is_array()) return Fail(file, path, "\"children\" is a list of objects");
            for (std::size_t i = 0; i < children.size(); ++i) {
                path.push_back(std::to_string(i));
                if (Node(children[i], scene, &object->GetTransform(), scope, file, path, depth + 1) == nullptr) {
                    return nullptr;
                }
                path.pop_back();
            }
            path.pop_back();
        }
        return object;
    }

    // Reads every pending field; false on the first mistake.
    bool Fields() {
        for (const PendingFields& pending : pending_) {
            ReadContext context(pending.file);
            std::vector<std::unique_ptr<ReadContext::Scope>> scopes;
            for (const std::string& segment : pending.path) scopes.push_back(std::make_unique<ReadContext::Scope>(context, segment));
            std::shared_ptr<IdMap> scope = pending.scope;
            context.findObject = [scope](std::string_view id) -> SceneObject* {
                auto it = scope->find(id);
                return it == scope->end() ? nullptr : it->second;
            };
            ResourceStore* store = store_;
            context.loadAsset = [store](std::string_view assetPath, std::type_index type) -> Asset* {
                return store != nullptr ? store->Load(assetPath, type) : nullptr;
            };
            for (const auto& [key, value] : pending.fields->items()) {
                if (std::find(pending.skip.begin(), pending.skip.end(), key) != pending.skip.end()) continue;
                ReadContext::Scope fieldScope(context, key);
                const FieldInfo* field = pending.type->FindField(key);
                if (field == nullptr) {
                    context.Fail("unknown field \"" + key + "\" of " + pending.type->Name());
                    error = context.Error();
                    return false;
                }
                if (!field->read(pending.target, value, context)) {
                    error = context.Error();
                    return false;
                }
            }
        }
        return true;
    }

private:
    SceneObject* Fail(const std::string& file, const std::vector<std::string>& path, const std::string& cause) {
        if (error.empty()) {
            ReadContext context(file);
            std::vector<std::unique_ptr<ReadContext::Scope>> scopes;
            for (const std::string& segment : path) scopes.push_back(std::make_unique<ReadContext::Scope>(context, segment));
            context.Fail(cause);
            error = context.Error();
        }
        return nullptr;
    }

    // Name, id, active, layer and transform of a node.
    bool Header(const Json& node, SceneObject& object, const std::shared_ptr<IdMap>& scope, const std::string& file,
                std::vector<std::string>& path) {
        auto failAt = [&](const std::string& key, const std::string& cause) {
            path.push_back(key);
            Fail(file, path, cause);
            return false;
        };
        if (node.contains("name")) {
            if (!node["name"].is_string()) return failAt("name", "a name is a string");
            object.SetName(node["name"].get<std::string>());
        }
        if (node.contains("id")) {
            if (!node["id"].is_string() || node["id"].get<std::string>().empty()) {
                return failAt("id", "an id is a non-empty string");
            }
            const std::string id = node["id"].get<std::string>();
            if (!scope->emplace(id, &object).second) return failAt("id", "the id \"" + id + "\" is used twice in this file");
            object.SetContentId(id);
        }
        if (node.contains("active")) {
            if (!node["active"].is_boolean()) return failAt("active", "\"active\" is true or false");
            object.SetActive(node["active"].get<bool>());
        }
        if (node.contains("layer")) {
            const Json& layer = node["layer"];
            if (!layer.is_number_integer() || layer.get<long long>() < 0 || layer.get<long long>() > 31) {
                return failAt("layer", "a layer is a whole number in 0..31");
            }
            object.SetLayer(layer.get<int>());
        }
        if (node.contains("transform")) {
            path.push_back("transform");
            const Json& t = node["transform"];
            ReadContext context(file);
            std::vector<std::unique_ptr<ReadContext::Scope>> scopes;
            for (const std::string& segment : path) scopes.push_back(std::make_unique<ReadContext::Scope>(context, segment));
            if (!t.is_object()) {
                context.Fail("a transform is { \"position\": [x, y, z], \"rotation\": [x, y, z], \"scale\": [x, y, z] }");
                error = context.Error();
                return false;
            }
            Transform& transform = object.GetTransform();
            for (const auto& [key, value] : t.items()) {
                ReadContext::Scope keyScope(context, key);
                bool ok = true;
                if (key == "position") {
                    Vector3 v;
                    ok = FieldTraits<Vector3>::Read(value, v, context);
                    if (ok) transform.SetLocalPosition(v);
                } else if (key == "rotation") {
                    Quaternion q;
                    ok = FieldTraits<Quaternion>::Read(value, q, context);
                    if (ok) transform.SetLocalRotation(q);
                } else if (key == "scale") {
                    Vector3 v;
                    ok = FieldTraits<Vector3>::Read(value, v, context);
                    if (ok) transform.SetLocalScale(v);
                } else {
                    ok = context.Fail("unknown key \"" + key + "\" of a transform (position, rotation, scale)");
                }
                if (!ok) {
                    error = context.Error();
                    return false;
                }
            }
            path.pop_back();
        }
        return true;
    }

    bool Components(const Json& node, SceneObject& object, const std::shared_ptr<IdMap>& scope, const std::string& file,
                    std::vector<std::string>& path) {
        if (!node.contains("components")) return true;
        path.push_back("components");
        const Json& components = node["components"];
        if (!components.is_array()) {
            Fail(file, path, "\"components\" is a list of { \"type\": ..., fields }");
            return false;
        }
        for (std::size_t i = 0; i < components.size(); ++i) {
            path.push_back(std::to_string(i));
            const Json& c = components[i];
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Fail(file, path, "a component is written { \"type\": \"Qualified.Name\", field: value, ... }");
                return false;
            }
            const std::string typeName = c["type"].get<std::string>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            path.push_back("type");
            if (type == nullptr) {
                Fail(file, path, "unknown type \"" + typeName + "\"");
                return false;
            }
            if (typeName == "Transform") {
                Fail(file, path, "every object has its transform already; set it with \"transform\"");
                return false;
            }
            if (type->Kind() != TypeKind::Component || !type->IsCreatable()) {
                Fail(file, path, "\"" + typeName + "\" is not a component type that can be added");
                return false;
            }
            path.pop_back();
            Component* component = object.AddComponent(*type);
            pending_.push_back(PendingFields{component, type, &c, {"type"}, scope, file, path});
            path.pop_back();
        }
        path.pop_back();
        return true;
    }

    SceneObject* Instance(const Json& node, Scene& scene, Transform* parent, const std::shared_ptr<IdMap>& outerScope,
                          const std::string& file, std::vector<std::string>& path, int depth) {
        path.push_back("template");
        if (!node["template"].is_string()) return Fail(file, path, "\"template\" is a resource path such as \"Prefabs/Button\"");
        const std::string templatePath = node["template"].get<std::string>();
        if (std::find(templateStack_.begin(), templateStack_.end(), templatePath) != templateStack_.end()) {
            return Fail(file, path, "the template \"" + templatePath + "\" contains itself");
        }
        const ObjectTemplate* original = store_ != nullptr ? store_->Load<ObjectTemplate>(templatePath) : nullptr;
        if (original == nullptr) return Fail(file, path, "no template at \"" + templatePath + "\"");
        path.pop_back();
        SceneObject* root = Template(*original, scene, parent, depth);
        if (root == nullptr) return nullptr;
        if (node.contains("overrides")) {
            path.push_back("overrides");
            const Json& overrides = node["overrides"];
            if (!overrides.is_array()) return Fail(file, path, "\"overrides\" is a list of { \"path\", \"type\", fields }");
            for (std::size_t i = 0; i < overrides.size(); ++i) {
                path.push_back(std::to_string(i));
                const Json& o = overrides[i];
                if (!o.is_object() || !o.contains("type") || !o["type"].is_string()) {
                    return Fail(file, path, "an override is { \"path\": \"Child/Grandchild\", \"type\": ..., field: value }");
                }
                SceneObject* target = root;
                if (o.contains("path")) {
                    if (!o["path"].is_string()) return Fail(file, path, "\"path\" is a string");
                    const std::string childPath = o["path"].get<std::string>();
                    if (!childPath.empty()) {
                        Transform* found = root->GetTransform().Find(childPath);
                        if (found == nullptr) {
                            path.push_back("path");
                            return Fail(file, path, "the template has no object at \"" + childPath + "\"");
                        }
                        target = &found->GetSceneObject();
                    }
                }
                const std::string typeName = o["type"].get<std::string>();
                const TypeInfo* type = TypeRegistry::Find(typeName);
                Object* component = nullptr;
                if (type != nullptr) component = type->Kind() == TypeKind::Object ? nullptr : target->GetComponent(*type);
                if (component == nullptr) {
                    path.push_back("type");
                    return Fail(file, path, "the overridden object has no component of type \"" + typeName + "\"");
                }
                pending_.push_back(PendingFields{component, type, &o, {"type", "path"}, outerScope, file, path});
                path.pop_back();
            }
            path.pop_back();
        }
        return root;
    }

    SceneObject* Template(const ObjectTemplate& original, Scene& scene, Transform* parent, int depth) {
        templateStack_.push_back(original.Path());
        auto scope = std::make_shared<IdMap>();
        std::vector<std::string> path;
        SceneObject* root = Node(original.Root(), scene, parent, scope, original.File(), path, depth + 1);
        templateStack_.pop_back();
        return root;
    }

public:
    SceneObject* TemplateRoot(const ObjectTemplate& original, Scene& scene, Transform* parent) {
        return Template(original, scene, parent, 0);
    }

private:
    World& world_;
    ResourceStore* store_;
    std::vector<PendingFields> pending_;
    std::vector<std::string> templateStack_;
};

void RemoveAll(World& world, const std::vector<SceneObject*>& roots) {
    std::vector<ObjectHandle> handles;
    for (SceneObject* root : roots) handles.push_back(root->Handle());
    for (ObjectHandle h : handles) {
        if (auto* root = dynamic_cast<SceneObject*>(ObjectTable::Resolve(h))) world.DestroyImmediate(root);
    }
}

void Collect(const Json& node, std::vector<std::pair<std::string, std::type_index>>& out, int depth) {
    if (depth > kMaxDepth || !node.is_object()) return;
    if (auto t = node.find("template"); t != node.end() && t->is_string()) {
        out.emplace_back(t->get<std::string>(), typeid(ObjectTemplate));
    }
    if (auto components = node.find("components"); components != node.end() && components->is_array()) {
        for (const Json& c : *components) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            const TypeInfo* type = TypeRegistry::Find(c["type"].get<std::string>());
            if (type == nullptr) continue;
            for (const auto& [key, value] : c.items()) {
                const FieldInfo* field = type->FindField(key);
                if (field == nullptr || field->assetType == typeid(void)) continue;
                if (value.is_string()) out.emplace_back(value.get<std::string>(), field->assetType);
                if (value.is_array()) {
                    for (const Json& item : value) {
                        if (item.is_string()) out.emplace_back(item.get<std::string>(), field->assetType);
                    }
                }
            }
        }
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (const Json& child : *children) Collect(child, out, depth + 1);
    }
}

}  // namespace

bool ContentBuilder::BuildScene(const Json& document, const std::string& file, Scene& scene,
                                std::vector<SceneObject*>& roots, std::string& error) {
    World& world = World::Current();
    Build build(world, store_);
    bool ok = true;
    {
        World::BuildScope buildScope(world);
        std::vector<std::string> path;
        if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) {
            error = file + ": /: a scene file is { \"objects\": [ ... ] }";
            return false;
        }
        for (const auto& [key, unused] : document.items()) {
            if (key != "objects") {
                error = file + ": /" + key + ": unknown key \"" + key + "\" of a scene file";
                return false;
            }
        }
        auto scope = std::make_shared<IdMap>();
        const Json& objects = document["objects"];
        path.push_back("objects");
        for (std::size_t i = 0; i < objects.size() && ok; ++i) {
            path.push_back(std::to_string(i));
            ok = build.Node(objects[i], scene, nullptr, scope, file, path, 0) != nullptr;
            path.pop_back();
        }
        if (ok) ok = build.Fields();
    }
    if (!ok) {
        error = build.error;
        RemoveAll(world, build.created);
        return false;
    }
    roots = build.created;
    return true;
}

SceneObject* ContentBuilder::BuildTemplate(const ObjectTemplate& original, Scene& scene, Transform* parent,
                                           std::string& error) {
    World& world = World::Current();
    Build build(world, store_);
    build.outerParent = parent;
    SceneObject* root = nullptr;
    {
        World::BuildScope buildScope(world);
        root = build.TemplateRoot(original, scene, parent);
        if (root != nullptr && !build.Fields()) root = nullptr;
    }
    if (root == nullptr) {
        error = build.error;
        RemoveAll(world, build.created);
        return nullptr;
    }
    return root;
}

std::vector<std::pair<std::string, std::type_index>> ContentBuilder::CollectAssets(const Json& document) {
    std::vector<std::pair<std::string, std::type_index>> out;
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) return out;
    for (const Json& node : document["objects"]) Collect(node, out, 0);
    return out;
}

}  // namespace engine
