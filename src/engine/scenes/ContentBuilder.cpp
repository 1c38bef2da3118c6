/*
 * Turns JSON descriptions of scenes and templates into live objects, in two passes. The first
 * walks the nodes, creating objects and components, expanding template instances and queueing
 * component values and overrides; the second reads the queued values, when every id of a file is
 * known and a reference may point forward as well as back. A scene build can spread both passes
 * over several time slices, while a template copy runs them in one call. The first error ends a
 * build, and the top objects recorded until then are what gets removed. A separate walk lists the
 * assets a document mentions without creating anything.
 */
#include "engine/scenes/ContentBuilder.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/Suggest.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/scenes/ObjectTemplate.h"

namespace engine {
namespace {

// Deeper trees than this are refused; real content is a handful of levels deep.
constexpr int kMaxDepth = 64;

using IdMap = std::map<std::string, SceneObject*, std::less<>>;
using Path = std::vector<PathSegment>;

PathSegment Key(std::string_view key) { return PathSegment{key, 0, false}; }
// The last member tells the two kinds of segment apart, so index 0 is not mistaken for an empty
// key.
PathSegment Index(std::size_t index) { return PathSegment{{}, index, true}; }

// Pushes a segment for the lifetime of the guard.
class Enter {
public:
    // The path is shared by the whole descent, so guards must nest like the calls do: each pops
    // the last segment, whichever it is. Popping in the destructor keeps the path right on the
    // many early returns.
    Enter(Path& path, PathSegment segment) : path_(path) { path_.push_back(segment); }
    ~Enter() { path_.pop_back(); }
    Enter(const Enter&) = delete;
    Enter& operator=(const Enter&) = delete;

private:
    Path& path_;
};

// Field values waiting for every object of the file to exist, so references can point anywhere.
struct PendingFields {
    Object* target = nullptr;
    const TypeInfo* type = nullptr;
    // Points into the scene document or a template's own JSON, so that JSON has to stay in place
    // until Fields has read the entry.
    const Json* fields = nullptr;  // an object whose keys are field names
    bool isOverride = false;       // its "path" key names the object, it is no field
    // The ids of the file that wrote these values. For an override that is the file holding the
    // instance, not the template.
    const IdMap* scope = nullptr;
    const std::string* file = nullptr;
    // A copy, because the walk's own path has moved on by the time the values are read and an
    // error still has to name this place.
    Path path;
};

// Holds the state of one build. Nodes must be built before Fields runs, and nothing is undone here
// on failure: whoever owns the build passes `created` to RemoveAll.
class Build {
public:
    Build(World& world, ResourceStore* store) : world_(world), store_(store) {}

    // Top objects made so far, removed again on failure; handles, as a shutdown may free them.
    std::vector<ObjectHandle> created;
    Transform* outerParent = nullptr;   // the parent a template copy goes under, not built here
    std::string error;

    // Makes an empty id table, owned by the build until it ends. Each template copy gets its own,
    // so two copies of one template may carry the same ids without clashing.
    IdMap* NewScope() {
        scopes_.push_back(std::make_unique<IdMap>());
        return scopes_.back().get();
    }

    // Creates the object of one node (object or template instance), then its children.
    SceneObject* Node(const Json& node, Scene& scene, Transform* parent, IdMap* scope, const std::string* file,
                      Path& path, int depth) {
        // Depth 64 is still accepted and 65 is refused. Entering a template also adds a level, so
        // chains of nested templates count toward the same limit.
        if (depth > kMaxDepth) return Fail(*file, path, "objects are nested too deeply (more than 64 levels)");
        if (!node.is_object()) return Fail(*file, path, "an object is written { \"name\": ..., \"components\": [...] }");
        // Sorting the keys first lets the steps below run in a fixed order, whatever order the
        // keys have in the document.
        NodeKeys keys;
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (!keys.Take(it.key(), &it.value())) {
                Enter at(path, Key(it.key()));
                return Fail(*file, path,
                            "unknown key \"" + it.key() + "\" of an object" +
                                DidYouMean(it.key(), {"id", "name", "active", "layer", "transform", "components",
                                                      "children", "template", "overrides"}));
            }
        }
        SceneObject* object = nullptr;
        if (keys.templatePath != nullptr) {
            if (keys.components != nullptr) {
                Enter at(path, Key("components"));
                return Fail(*file, path, "a template instance takes \"overrides\", not \"components\"");
            }
            // The copy comes back with the template's own name, layer and transform applied.
            // Header then runs again with the keys of this node, so what the instance states
            // replaces what the template states and the rest stays.
            object = Instance(keys, scene, parent, scope, file, path, depth);
        } else {
            if (keys.overrides != nullptr) {
                Enter at(path, Key("overrides"));
                return Fail(*file, path, "\"overrides\" belongs to template instances");
            }
            object = &world_.CreateObject("New Object", scene, true);
            if (parent != nullptr) object->GetTransform().SetParent(parent, false);
            // Only objects at the top are recorded; deeper ones hang below them. For a scene the
            // top has no parent, for a template copy it is the object directly under
            // `outerParent`. An instance adds nothing here itself, since the Node call for the
            // template's root has already recorded it.
            if (parent == nullptr || parent == outerParent) created.push_back(object->Handle());
            if (keys.components != nullptr && !Components(*keys.components, *object, scope, file, path)) return nullptr;
        }
        if (object == nullptr) return nullptr;
        if (!Header(keys, *object, scope, *file, path)) return nullptr;
        // Children listed on an instance are added below the copy's root, with the ids and file of
        // the instance. They come after the overrides were resolved, so an override path can only
        // reach objects of the template itself.
        if (keys.children != nullptr) {
            Enter at(path, Key("children"));
            const Json& children = *keys.children;
            if (!children.is_array()) return Fail(*file, path, "\"children\" is a list of objects");
            for (std::size_t i = 0; i < children.size(); ++i) {
                Enter item(path, Index(i));
                if (Node(children[i], scene, &object->GetTransform(), scope, file, path, depth + 1) == nullptr) {
                    return nullptr;
                }
            }
        }
        return object;
    }

    // Reads pending fields from `next` on, until `deadline` (when given); true when all are read
    // or one failed (then `error` is set).
    bool Fields(std::size_t& next, const std::chrono::steady_clock::time_point* deadline) {
        const std::string* file = nullptr;
        const IdMap* scope = nullptr;
        std::unique_ptr<ReadContext> context;
        // Remembered so that a slice reads at least one entry even when its deadline has already
        // passed; otherwise a small budget could stall the build.
        const std::size_t first = next;
        for (; next < pending_.size(); ++next) {
            // The clock is looked at only when the index is a multiple of 16. A slice starting at
            // entry 0 reads 0 to 15 and first checks at 16; if it stops there, `next` stays 16 and
            // the following slice starts with that unread entry.
            if (deadline != nullptr && next > first && (next & 15) == 0 && std::chrono::steady_clock::now() >= *deadline) {
                return false;
            }
            const PendingFields& pending = pending_[next];
            // Files are compared by address, not by text. Entries of one file mostly follow each
            // other, so a context serves a run of them and is replaced when the file changes.
            if (context == nullptr || pending.file != file) {
                file = pending.file;
                context = std::make_unique<ReadContext>(*file);
                ResourceStore* store = store_;
                // "#name" inside a template is one of the assets it carries (a model's meshes).
                const auto owner = owners_.find(file);
                // Null for entries written in a scene file, whose name is not in `owners_`; their
                // "#" paths go to the store like other paths.
                const ObjectTemplate* original = owner != owners_.end() ? owner->second : nullptr;
                context->loadAsset = [store, original](std::string_view assetPath,
                                                       std::type_index type) -> Asset* {
                    if (original != nullptr && assetPath.starts_with('#'))
                        return original->Embedded(assetPath);
                    return store != nullptr ? store->Load(assetPath, type) : nullptr;
                };
                // The new context has no object lookup yet. Clearing the scope makes the next test
                // install one even if the entry uses the same scope as the last.
                scope = nullptr;
            }
            if (pending.scope != scope) {
                scope = pending.scope;
                // Looks only in the scope of the entry, so a template cannot refer to ids of the
                // file that uses it, and that file reaches into a copy only through ids given in
                // overrides.
                context->findObject = [scope](std::string_view id) -> SceneObject* {
                    auto it = scope->find(id);
                    return it == scope->end() ? nullptr : it->second;
                };
            }
            // The context is given the address of this entry's path, so it is cleared again after
            // the entry, before moving on to the next one.
            context->SetBase(&pending.path);
            for (auto it = pending.fields->begin(); it != pending.fields->end(); ++it) {
                const std::string& key = it.key();
                // These keys say which component or object is meant and are not values. "type" is
                // skipped for every entry, "path" and "id" only for overrides, so a component may
                // have fields with those two names.
                if (key == "type" || (pending.isOverride && (key == "path" || key == "id"))) continue;
                // A field named "enabled" in the type takes precedence and is read like other
                // fields. Without one the key is the component's switch: Components has already
                // applied it for authored components, so only overrides still have to set it here.
                if (key == "enabled" && pending.type->FindField("enabled") == nullptr) {
                    if (pending.isOverride) {
                        if (!it.value().is_boolean()) {
                            ReadContext::Scope enabledScope(*context, key);
                            context->Fail("\"enabled\" is true or false");
                            error = context->Error();
                            return true;
                        }
                        static_cast<Component*>(pending.target)->SetEnabled(it.value().get<bool>());
                    }
                    continue;
                }
                ReadContext::Scope fieldScope(*context, key);
                const FieldInfo* field = pending.type->FindField(key);
                if (field == nullptr) {
                    context->Fail("unknown field \"" + key + "\" of " + pending.type->Name() +
                                  DidYouMean(key, pending.type->FieldNames()));
                    error = context->Error();
                    return true;
                }
                if (!field->read(pending.target, it.value(), *context)) {
                    error = context->Error();
                    return true;
                }
            }
            context->SetBase(nullptr);
        }
        return true;
    }

    // Entry point for a template that is not part of a scene document; depth starts at 0. Fields
    // must still be called afterwards, or the component values stay unread.
    SceneObject* TemplateRoot(const ObjectTemplate& original, Scene& scene, Transform* parent) {
        return Template(original, scene, parent, 0);
    }

private:
    // The keys of one object node, taken in a single pass.
    struct NodeKeys {
        const Json* id = nullptr;
        const Json* name = nullptr;
        const Json* active = nullptr;
        const Json* layer = nullptr;
        const Json* transform = nullptr;
        const Json* components = nullptr;
        const Json* children = nullptr;
        const Json* templatePath = nullptr;
        const Json* overrides = nullptr;
        // Stores the address of the value, not a copy, so the node must outlive these keys. False
        // means the key is not one an object may have.
        bool Take(const std::string& key, const Json* value) {
            const Json** slot = key == "id"           ? &id
                                : key == "name"       ? &name
                                : key == "active"     ? &active
                                : key == "layer"      ? &layer
                                : key == "transform"  ? &transform
                                : key == "components" ? &components
                                : key == "children"   ? &children
                                : key == "template"   ? &templatePath
                                : key == "overrides"  ? &overrides
                                                      : nullptr;
            if (slot == nullptr) return false;
            *slot = value;
            return true;
        }
    };

    // Keeps only the first error, so a later failure cannot hide the cause. It returns null so
    // that callers can fail and leave in one statement. An empty path, meaning the root of the
    // file, is shown as "/".
    SceneObject* Fail(const std::string& file, const Path& path, const std::string& cause) {
        if (error.empty()) {
            std::string where;
            AppendPath(where, path);
            error = file + ": " + (where.empty() ? "/" : where) + ": " + cause;
        }
        return nullptr;
    }
    // Adds the key to the path just for the message, for checks that run without a guard for that
    // key.
    bool FailAt(const std::string& file, Path& path, std::string_view key, const std::string& cause) {
        Enter at(path, Key(key));
        Fail(file, path, cause);
        return false;
    }

    // Name, id, active, layer and transform of a node.
    bool Header(const NodeKeys& keys, SceneObject& object, IdMap* scope, const std::string& file, Path& path) {
        if (keys.name != nullptr) {
            if (!keys.name->is_string()) return FailAt(file, path, "name", "a name is a string");
            object.SetName(keys.name->get<std::string>());
        }
        if (keys.id != nullptr) {
            if (!keys.id->is_string() || keys.id->get_ref<const std::string&>().empty()) {
                return FailAt(file, path, "id", "an id is a non-empty string");
            }
            const std::string& id = keys.id->get_ref<const std::string&>();
            // Nothing is replaced on a duplicate: emplace leaves the first object in the table and
            // reports false, which fails the build.
            if (!scope->emplace(id, &object).second) {
                return FailAt(file, path, "id", "the id \"" + id + "\" is used twice in this file");
            }
            object.SetContentId(id);
        }
        if (keys.active != nullptr) {
            if (!keys.active->is_boolean()) return FailAt(file, path, "active", "\"active\" is true or false");
            object.SetActive(keys.active->get<bool>());
        }
        if (keys.layer != nullptr) {
            const Json& layer = *keys.layer;
            // The type test comes first because a fraction or a string must not reach the
            // conversion: 31 passes, 32 and -1 are out of range, and 3.0 is refused as it is not
            // stored as an integer.
            if (!layer.is_number_integer() || layer.get<long long>() < 0 || layer.get<long long>() > 31) {
                return FailAt(file, path, "layer", "a layer is a whole number in 0..31");
            }
            object.SetLayer(layer.get<int>());
        }
        if (keys.transform != nullptr) return Placement(*keys.transform, object.GetTransform(), file, path);
        return true;
    }

    // Applies each value as soon as it is read rather than queueing it, since positions, rotations
    // and scales refer to no other object. Keys read before a bad one stay applied, which does not
    // matter as the whole build is then removed. Parts not mentioned keep their present value.
    bool Placement(const Json& t, Transform& transform, const std::string& file, Path& path) {
        Enter at(path, Key("transform"));
        if (!t.is_object()) {
            Fail(file, path, "a transform is { \"position\": [x, y, z], \"rotation\": [x, y, z], \"scale\": [x, y, z] }");
            return false;
        }
        ReadContext context(file);
        context.SetBase(&path);
        for (auto it = t.begin(); it != t.end(); ++it) {
            const std::string& key = it.key();
            ReadContext::Scope keyScope(context, key);
            bool ok = true;
            if (key == "position") {
                Vector3 v;
                ok = FieldTraits<Vector3>::Read(it.value(), v, context);
                if (ok) transform.SetLocalPosition(v);
            } else if (key == "rotation") {
                Quaternion q;
                ok = FieldTraits<Quaternion>::Read(it.value(), q, context);
                if (ok) transform.SetLocalRotation(q);
            } else if (key == "scale") {
                Vector3 v;
                ok = FieldTraits<Vector3>::Read(it.value(), v, context);
                if (ok) transform.SetLocalScale(v);
            } else {
                ok = context.Fail("unknown key \"" + key + "\" of a transform (position, rotation, scale)" +
                                  DidYouMean(key, {"position", "rotation", "scale"}));
            }
            if (!ok) {
                // As in Fail, an earlier error is kept.
                if (error.empty()) error = context.Error();
                return false;
            }
        }
        return true;
    }

    // Creates the components in document order and leaves their field values for Fields. Only the
    // type and the enabled switch are handled now, because the values may refer to objects that do
    // not exist yet.
    bool Components(const Json& components, SceneObject& object, IdMap* scope, const std::string* file, Path& path) {
        Enter at(path, Key("components"));
        if (!components.is_array()) {
            Fail(*file, path, "\"components\" is a list of { \"type\": ..., fields }");
            return false;
        }
        for (std::size_t i = 0; i < components.size(); ++i) {
            Enter item(path, Index(i));
            const Json& c = components[i];
            // The search is made only on an object; for other values the end iterator stands in,
            // and the next test refuses them.
            auto typeIt = c.is_object() ? c.find("type") : c.end();
            if (!c.is_object() || typeIt == c.end() || !typeIt->is_string()) {
                Fail(*file, path, "a component is written { \"type\": \"Qualified.Name\", field: value, ... }");
                return false;
            }
            const std::string& typeName = typeIt->get_ref<const std::string&>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            if (type == nullptr) {
                return FailAt(*file, path, "type",
                              "unknown type \"" + typeName + "\"" +
                                  DidYouMean(typeName, TypeRegistry::NamesOf(TypeKind::Component)));
            }
            // Tested before the general check so that the message can point to the "transform" key
            // instead.
            if (typeName == "Transform") {
                return FailAt(*file, path, "type", "every object has its transform already; set it with \"transform\"");
            }
            if (type->Kind() != TypeKind::Component || !type->IsCreatable()) {
                return FailAt(*file, path, "type", "\"" + typeName + "\" is not a component type that can be added");
            }
            Component* component = object.AddComponent(*type);
            // Every component may be authored disabled, unless its type has a field of that name.
            if (auto enabled = c.find("enabled"); enabled != c.end() && type->FindField("enabled") == nullptr) {
                if (!enabled->is_boolean()) return FailAt(*file, path, "enabled", "\"enabled\" is true or false");
                component->SetEnabled(enabled->get<bool>());
            }
            // A component with nothing but "type" has size 1 and needs no entry. One with "type"
            // and "enabled" does get an entry, and Fields skips both keys unless the type has an
            // "enabled" field.
            if (c.size() > 1) pending_.push_back(PendingFields{component, type, &c, false, scope, file, path});
        }
        return true;
    }

    // Copies the template under `parent`, then resolves its overrides against the copy. Ids given
    // by overrides go to the scope of the file holding the instance, and so do the lookups of
    // their values. The keys of the instance other than "template" and "overrides" are left to
    // Node.
    SceneObject* Instance(const NodeKeys& keys, Scene& scene, Transform* parent, IdMap* outerScope,
                          const std::string* file, Path& path, int depth) {
        SceneObject* root = nullptr;
        {
            Enter at(path, Key("template"));
            if (!keys.templatePath->is_string()) {
                return Fail(*file, path, "\"template\" is a resource path such as \"Prefabs/Button\"");
            }
            const std::string& templatePath = keys.templatePath->get_ref<const std::string&>();
            // The stack holds only the templates being expanded right now. A using B using A is
            // refused at the second A, while two instances of B side by side are fine, because the
            // first has left the stack by then.
            if (std::find(templateStack_.begin(), templateStack_.end(), templatePath) != templateStack_.end()) {
                return Fail(*file, path, "the template \"" + templatePath + "\" contains itself");
            }
            const ObjectTemplate* original = store_ != nullptr ? store_->Load<ObjectTemplate>(templatePath) : nullptr;
            if (original == nullptr) return Fail(*file, path, "no template at \"" + templatePath + "\"");
            root = Template(*original, scene, parent, depth);
        }
        if (root == nullptr) return nullptr;
        if (keys.overrides == nullptr) return root;
        Enter at(path, Key("overrides"));
        const Json& overrides = *keys.overrides;
        if (!overrides.is_array()) return Fail(*file, path, "\"overrides\" is a list of { \"path\", \"type\", fields }");
        for (std::size_t i = 0; i < overrides.size(); ++i) {
            Enter item(path, Index(i));
            const Json& o = overrides[i];
            // An entry may give an object an id, change a component, or do both; without "type" it
            // must at least have "id".
            const bool named = o.is_object() && o.contains("id");
            if (!o.is_object() || (!o.contains("type") && !named) || (o.contains("type") && !o["type"].is_string())) {
                return Fail(*file, path,
                            "an override is { \"path\": \"Child/Grandchild\", \"type\": ..., field: value } or "
                            "{ \"path\": \"Child/Grandchild\", \"id\": ... }");
            }
            // A missing or empty "path" means the root of the copy.
            SceneObject* target = root;
            if (o.contains("path")) {
                if (!o["path"].is_string()) return Fail(*file, path, "\"path\" is a string");
                const std::string& childPath = o["path"].get_ref<const std::string&>();
                if (!childPath.empty()) {
                    Transform* found = root->GetTransform().Find(childPath);
                    if (found == nullptr) {
                        Enter p(path, Key("path"));
                        return Fail(*file, path, "the template has no object at \"" + childPath + "\"");
                    }
                    target = &found->GetSceneObject();
                }
            }
            // The nodes of a copy have no ids of their own (a model's never do); the file holding the
            // instance names the ones its references need.
            if (named) {
                const Json& id = o["id"];
                if (!id.is_string() || id.get_ref<const std::string&>().empty()) {
                    Enter p(path, Key("id"));
                    return Fail(*file, path, "an id is a non-empty string");
                }
                // Shares one table with the ids written in the holding file, so an id given here
                // must not repeat one of those either.
                if (!outerScope->emplace(id.get<std::string>(), target).second) {
                    Enter p(path, Key("id"));
                    return Fail(*file, path, "the id \"" + id.get<std::string>() + "\" is used twice in this file");
                }
                target->SetContentId(id.get<std::string>());
                // An entry that only names an object has no component to change.
                if (!o.contains("type")) continue;
            }
            const std::string& typeName = o["type"].get_ref<const std::string&>();
            const TypeInfo* type = TypeRegistry::Find(typeName);
            Object* component = nullptr;
            // An unknown type, a type of kind Object and a component the target lacks all leave
            // null and share one error. A spelling hint is added only for an unknown name.
            if (type != nullptr && type->Kind() != TypeKind::Object) component = target->GetComponent(*type);
            if (component == nullptr) {
                Enter p(path, Key("type"));
                return Fail(*file, path,
                            "the overridden object has no component of type \"" + typeName + "\"" +
                                (type == nullptr ? DidYouMean(typeName, TypeRegistry::NamesOf(TypeKind::Component))
                                                 : std::string()));
            }
            // The template's own entries were queued while it was copied, so this one comes after
            // them and wins. With a speed of 5 in the template and 8 in the override, Fields
            // writes 5 and then 8. With nested templates the outer override is likewise read last.
            pending_.push_back(PendingFields{component, type, &o, true, outerScope, file, path});
        }
        return root;
    }

    // Builds one copy with a fresh id scope and an empty path, since errors inside it are located
    // in the template's file and not in the file using it.
    SceneObject* Template(const ObjectTemplate& original, Scene& scene, Transform* parent, int depth) {
        templateStack_.push_back(original.Path());
        // Keyed by the address of the template's file name, the same pointer its queued entries
        // carry, which is how Fields finds the template again.
        owners_[&original.File()] = &original;
        Path path;
        SceneObject* root = Node(original.Root(), scene, parent, NewScope(), &original.File(), path, depth + 1);
        // Popped on failure too, as Node reports errors by returning null. Nothing may return
        // between the push and this line, or a later use of the template would look like a cycle.
        templateStack_.pop_back();
        return root;
    }

    World& world_;
    ResourceStore* store_;
    // Filled in the order of the walk and read from front to back; overrides depend on that order.
    std::vector<PendingFields> pending_;
    // Each table is allocated on its own, so the pointers handed out stay valid while this list
    // grows.
    std::vector<std::unique_ptr<IdMap>> scopes_;
    std::vector<std::string> templateStack_;
    std::map<const std::string*, const ObjectTemplate*> owners_;  // by the File() their nodes carry
};

// Handles that no longer lead to a scene object are skipped, so objects destroyed in the meantime
// do no harm.
void RemoveAll(World& world, const std::vector<ObjectHandle>& handles) {
    for (ObjectHandle h : handles) {
        if (auto* root = dynamic_cast<SceneObject*>(ObjectTable::Resolve(h))) world.DestroyImmediate(root);
    }
}

// Gathers (path, type) pairs from a node and its children. `seen` drops repeats while `out` keeps
// the order of first mention; one path wanted as two types is listed twice. Malformed parts are
// passed over silently, as reporting them is the build's task. Templates are listed but not
// opened, and "overrides" are not looked at.
void Collect(const Json& node, std::set<std::pair<std::string, std::type_index>>& seen,
             std::vector<std::pair<std::string, std::type_index>>& out, int depth) {
    if (depth > kMaxDepth || !node.is_object()) return;
    auto add = [&](const std::string& path, std::type_index type) {
        if (seen.emplace(path, type).second) out.emplace_back(path, type);
    };
    if (auto t = node.find("template"); t != node.end() && t->is_string()) add(t->get<std::string>(), typeid(ObjectTemplate));
    if (auto components = node.find("components"); components != node.end() && components->is_array()) {
        for (const Json& c : *components) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) continue;
            const TypeInfo* type = TypeRegistry::Find(c["type"].get<std::string>());
            if (type == nullptr) continue;
            for (auto it = c.begin(); it != c.end(); ++it) {
                const FieldInfo* field = type->FindField(it.key());
                // An asset type of void marks a field that holds no asset, so its strings are not
                // taken for paths.
                if (field == nullptr || field->assetType == typeid(void)) continue;
                if (it->is_string()) add(it->get<std::string>(), field->assetType);
                // For a list of assets each string counts by itself: ["A", "B", "A"] adds A and B
                // once each.
                if (it->is_array()) {
                    for (const Json& item : *it) {
                        if (item.is_string()) add(item.get<std::string>(), field->assetType);
                    }
                }
            }
        }
    }
    if (auto children = node.find("children"); children != node.end() && children->is_array()) {
        for (const Json& child : *children) Collect(child, seen, out, depth + 1);
    }
}

}  // namespace

// --- SceneBuild ------------------------------------------------------------------

struct SceneBuild::State {
    State(ResourceStore* store, Json doc, std::string fileName, Scene& target)
        : build(World::Current(), store), document(std::move(doc)), file(std::move(fileName)), scene(target) {}
    Build build;
    // Queued entries point into this document and at `file` below, so both live here for as long
    // as the build runs.
    Json document;
    std::string file;
    Scene& scene;
    // Owned by `build`; all top objects share it, which lets them refer to each other by id.
    IdMap* scope = nullptr;
    Path path;
    // Where the next slice goes on; `nextField` does the same for the second pass.
    std::size_t nextObject = 0;
    std::size_t nextField = 0;
    enum class Phase { Objects, Fields, Done } phase = Phase::Objects;
    bool rootsTaken = false;
};

// Only checks the outline of the document; no object is created before Continue. A wrong outline
// sets the error and goes straight to Done, so Continue then returns true at once and Succeeded is
// false.
SceneBuild::SceneBuild(ResourceStore* store, Json document, std::string file, Scene& scene)
    : state_(std::make_unique<State>(store, std::move(document), std::move(file), scene)) {
    State& s = *state_;
    s.scope = s.build.NewScope();
    const Json& doc = s.document;
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        s.build.error = s.file + ": /: a scene file is { \"objects\": [ ... ] }";
        s.phase = State::Phase::Done;
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (it.key() != "objects") {
            s.build.error = s.file + ": /" + it.key() + ": unknown key \"" + it.key() + "\" of a scene file";
            s.phase = State::Phase::Done;
            return;
        }
    }
    // Stays on the path for the whole build; Continue adds the index of the current object behind
    // it.
    s.path.push_back(Key("objects"));
}

// Unless the roots were taken, the objects go away with the build. That covers a failed build, one
// dropped halfway, and a finished one whose result nobody collected.
SceneBuild::~SceneBuild() {
    if (state_ != nullptr && !state_->rootsTaken) RemoveAll(World::Current(), state_->build.created);
}

// Does one slice of work and returns true once the build has ended, well or badly; Succeeded tells
// which. A budget of zero or less means no limit. Further calls after the end do nothing and
// return true.
bool SceneBuild::Continue(std::chrono::steady_clock::duration budget) {
    State& s = *state_;
    const bool limited = budget.count() > 0;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    if (s.phase == State::Phase::Objects) {
        const Json& objects = s.document["objects"];
        const std::size_t first = s.nextObject;
        while (s.nextObject < objects.size()) {
            // At least one object a slice, so a tiny budget on a slow machine still makes progress.
            if (limited && s.nextObject > first && std::chrono::steady_clock::now() >= deadline) return false;
            Enter item(s.path, Index(s.nextObject));
            if (s.build.Node(objects[s.nextObject], s.scene, nullptr, s.scope, &s.file, s.path, 0) == nullptr) {
                // Node has set the error already. Skipping the second pass is right, as the
                // objects are going to be removed.
                s.phase = State::Phase::Done;
                return true;
            }
            ++s.nextObject;
        }
        s.phase = State::Phase::Fields;
    }
    if (s.phase == State::Phase::Fields) {
        // Runs in the same slice as the last objects and against the same deadline. Even if that
        // has passed, some entries are read before Fields looks at the clock.
        if (!s.build.Fields(s.nextField, limited ? &deadline : nullptr)) return false;
        s.phase = State::Phase::Done;
    }
    return true;
}

// Also false while the build is still under way, so false with an empty error means unfinished,
// not failed.
bool SceneBuild::Succeeded() const { return state_->phase == State::Phase::Done && state_->build.error.empty(); }

const std::string& SceneBuild::Error() const { return state_->build.error; }

// Hands the objects over to the caller: from here on the destructor leaves them alone. After a
// success there is one handle for each entry of "objects", in document order.
std::vector<ObjectHandle> SceneBuild::TakeRoots() {
    state_->rootsTaken = true;
    return state_->build.created;
}

// Moves the document out, so it belongs after the end of the build; until then Continue and the
// queued entries still read it.
Json SceneBuild::TakeDocument() { return std::move(state_->document); }

// --- ContentBuilder --------------------------------------------------------------

bool ContentBuilder::BuildScene(const Json& document, const std::string& file, Scene& scene,
                                std::vector<SceneObject*>& roots, std::string& error) {
    SceneBuild build(store_, document, file, scene);
    // Without a budget this runs to the end, so no loop is needed.
    build.Continue();
    if (!build.Succeeded()) {
        // Leaving here destroys `build`, which removes what was made; `roots` is not touched on
        // failure.
        error = build.Error();
        return false;
    }
    roots.clear();
    // The roots must be taken before `build` goes out of scope, or its destructor would destroy
    // the objects just returned.
    for (ObjectHandle h : build.TakeRoots()) roots.push_back(static_cast<SceneObject*>(ObjectTable::Resolve(h)));
    return true;
}

SceneObject* ContentBuilder::BuildTemplate(const ObjectTemplate& original, Scene& scene, Transform* parent,
                                           std::string& error) {
    World& world = World::Current();
    Build build(world, store_);
    // Must be set before the copy is made. Otherwise a root placed under a parent would not be
    // recorded in `created`, and a failure would leave it in the world.
    build.outerParent = parent;
    SceneObject* root = build.TemplateRoot(original, scene, parent);
    std::size_t next = 0;
    // The result can be ignored: without a deadline Fields always returns true, and a failure
    // shows in `error`.
    if (root != nullptr) build.Fields(next, nullptr);
    if (root == nullptr || !build.error.empty()) {
        error = build.error;
        RemoveAll(world, build.created);
        return nullptr;
    }
    // The build can simply end here; unlike SceneBuild it has no destructor that removes objects.
    return root;
}

// A document without an "objects" list gives an empty result rather than an error.
std::vector<std::pair<std::string, std::type_index>> ContentBuilder::CollectAssets(const Json& document) {
    std::vector<std::pair<std::string, std::type_index>> out;
    if (!document.is_object() || !document.contains("objects") || !document["objects"].is_array()) return out;
    std::set<std::pair<std::string, std::type_index>> seen;
    for (const Json& node : document["objects"]) Collect(node, seen, out, 0);
    return out;
}

}  // namespace engine
