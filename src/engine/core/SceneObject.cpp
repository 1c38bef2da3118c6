/*
 * Implements scene objects around the current World, which keeps the object list and is told of
 * changes. SetActive and AttachComponent update the object's own state first and then hand over to
 * the World. Scene membership and pending destruction are found by walking up the transforms, and
 * messages go through a snapshot of component handles.
 */
#include "engine/core/SceneObject.h"

#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/reflection/TypeInfo.h"

namespace engine {

SceneObject::SceneObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {}

SceneObject::~SceneObject() {
    // Components go first, newest first, while the object they point at still exists.
    while (!components_.empty()) components_.pop_back();
}

SceneObject& SceneObject::Create(std::string name) { return World::Current().CreateObject(std::move(name)); }

SceneObject* SceneObject::Find(std::string_view name) {
    const auto slash = name.find('/');
    if (slash == std::string_view::npos) return World::Current().FindObject(name);
    const std::string_view rootName = name.substr(0, slash);
    // "Camp/Tent/Lamp" looks for a root named Camp and asks its transform for "Tent/Lamp". A root
    // with no match, or an inactive one, does not end the search, since several roots can share a
    // name.
    for (SceneObject* object : World::Current().Objects()) {
        if (object->GetTransform().Parent() != nullptr || object->Name() != rootName) continue;
        Transform* found = object->GetTransform().Find(name.substr(slash + 1));
        if (found != nullptr && found->GetSceneObject().ActiveInHierarchy()) return &found->GetSceneObject();
    }
    return nullptr;
}

std::size_t SceneObject::ChildObjectCount() const { return transform_->Children().size(); }

const SceneObject& SceneObject::ChildObject(std::size_t index) const {
    return transform_->Children()[index]->GetSceneObject();
}

const SceneObject* SceneObject::ParentObject() const {
    const Transform* parent = transform_->Parent();
    return parent != nullptr ? &parent->GetSceneObject() : nullptr;
}

SceneObject* SceneObject::FindByContentId(std::string_view id) {
    for (SceneObject* object : World::Current().Objects()) {
        if (object->ActiveInHierarchy() && object->contentId_ == id) return object;
    }
    return nullptr;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // activeInHierarchy_ is left to the World, because it also depends on the parents.
    World::Current().RefreshActive(*this);
}

void SceneObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Warning("A layer is a number from 0 to 31; '" + name_ + "' keeps layer " + std::to_string(layer_), this);
        return;
    }
    layer_ = layer;
}

Scene* SceneObject::GetScene() const {
    const SceneObject* root = &transform_->Root().GetSceneObject();
    return root->scene_;
}

bool SceneObject::IsPersistent() const {
    const Scene* scene = GetScene();
    return scene != nullptr && scene->IsPersistentScene();
}

// A pending flag on any ancestor counts, so this answer needs no flag on the children.
bool SceneObject::IsDestroyPending() const {
    for (const Transform* t = transform_; t != nullptr; t = t->Parent()) {
        if (t->GetSceneObject().destroyPending_) return true;
    }
    return false;
}

// Owner, type and creation index are set before OnAttached, because Awake can run inside it and
// may use them. The reference is taken first since the move empties the pointer; it stays valid
// when components_ grows, as only the owning pointers move.
void SceneObject::AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type) {
    Component& ref = *component;
    ref.owner_ = this;
    ref.type_ = type;
    World& world = World::Current();
    ref.creationIndex_ = world.nextCreationIndex_++;
    components_.push_back(std::move(component));
    world.OnAttached(ref);
}

Component* SceneObject::AddComponent(const TypeInfo& type) {
    if (type.Kind() != TypeKind::Component || !type.IsCreatable()) {
        Log::Error("'" + type.Name() + "' is not a component type that can be added", this);
        return nullptr;
    }
    std::unique_ptr<Component> component = type.CreateComponent();
    Component* raw = component.get();
    AttachComponent(std::move(component), &type);
    return raw;
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_) {
        if (type.IsInstance(*c)) return c.get();
    }
    return nullptr;
}

void SceneObject::SendMessage(std::string_view name, SendMessageOptions options) {
    SendMessage(name, std::any(), options);
}

void SceneObject::SendMessage(std::string_view name, const std::any& argument, SendMessageOptions options) {
    // Returning before the receiver count keeps RequireReceiver from logging an error for an
    // inactive object.
    if (!activeInHierarchy_) return;
    const int received = DeliverMessage(name, argument.has_value() ? &argument : nullptr);
    if (received == 0 && options == SendMessageOptions::RequireReceiver) {
        Log::Error("SendMessage '" + std::string(name) + "' has no receiver on '" + name_ +
                       "'; add a component with that operation or send it without requiring a receiver",
                   this);
    }
}

int SceneObject::DeliverMessage(std::string_view name, const std::any* argument) {
    if (!activeInHierarchy_) return 0;
    // One receiver list per nesting depth (a receiver may send messages of its own), kept for reuse.
    static std::vector<std::vector<ObjectHandle>> lists;
    static std::size_t depth = 0;
    if (lists.size() <= depth) lists.resize(depth + 1);
    lists[depth].clear();
    for (const auto& c : components_) lists[depth].push_back(c->Handle());
    static const std::any kNone;
    int received = 0;
    // Raising depth gives a message sent by a receiver its own list: the outer call walks
    // lists[0], a nested one lists[1]. A nested call can also resize lists, so each step indexes
    // it again instead of keeping a reference.
    const std::size_t mine = depth++;
    for (std::size_t r = 0; r < lists[mine].size(); ++r) {
        auto* c = dynamic_cast<Component*>(ObjectTable::Resolve(lists[mine][r]));
        // Null means an earlier receiver got this component freed; a component of an unregistered
        // type has no operations to look up.
        if (c == nullptr || c->Type() == nullptr) continue;
        if (argument != nullptr) {
            const OperationInfo* withArgument = c->Type()->FindOperation(name, true);
            // When invoke returns false, the overload without an argument is tried below; the
            // continue keeps a component from being called and counted twice.
            if (withArgument != nullptr && withArgument->invoke(c, *argument)) {
                ++received;
                continue;
            }
        }
        if (const OperationInfo* op = c->Type()->FindOperation(name, false)) {
            op->invoke(c, kNone);
            ++received;
        }
    }
    --depth;
    return received;
}

// The Object kind makes AddComponent refuse this type.
BRAMBLETON_REGISTER(SceneObject, "SceneObject", TypeKind::Object) {
    type.Operation("SetActive", &SceneObject::SetActive);
}

}  // namespace engine
