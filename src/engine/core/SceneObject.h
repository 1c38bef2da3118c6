#pragma once
// A node of a scene: a name, an active flag, a layer, a transform and components.
// Scene objects are made and freed by the world (SceneObject::Create, Destroy);
// everything else holds them through Ref<SceneObject>.

#include <any>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

class Component;
template <class T>
T* ComponentAs(Component* component);  // Component.h
class Transform;
class Scene;
class TypeInfo;
class World;

// Whether a named message must find a receiver.
enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

class SceneObject final : public Object {
    REFLECTED_TYPE(SceneObject);

public:
    ~SceneObject() override;

    // Makes a new active object at the root of the active scene.
    static SceneObject& Create(std::string name = "New Object");
    // The first active object with this name, in creation order; null when there is none.
    // A name containing '/' is a path from a root object down through children.
    static SceneObject* Find(std::string_view name);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    std::string DisplayName() const override { return name_; }
    // The id the object carries in the content file it came from ("#next"), or empty.
    const std::string& ContentId() const { return contentId_; }
    void SetContentId(std::string id) { contentId_ = std::move(id); }
    // The first active object with this content id, in creation order; null when none has it.
    static SceneObject* FindByContentId(std::string_view id);

    Transform& GetTransform() const { return *transform_; }

    bool ActiveSelf() const { return activeSelf_; }
    // Active itself and all its parents.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Activates or deactivates the object; its components get Awake/OnEnable or OnDisable.
    void SetActive(bool active);

    int Layer() const { return layer_; }
    // Sets the layer (0..31); other values are refused with a warning.
    void SetLayer(int layer);

    // The scene the object belongs to (its root's scene).
    Scene* GetScene() const;
    // Whether its root survives single-mode scene loads (it lives in the persistent scene).
    bool IsPersistent() const;
    // Whether Destroy has been called on it (or a parent) and the frame has not ended yet.
    bool IsDestroyPending() const;

    // Adds a component; its Awake runs inside this call when the object is active.
    template <class T>
        requires std::is_base_of_v<Component, T>
    T& AddComponent();
    // Adds a component of a registered type; null (with an error) for abstract or unknown types.
    Component* AddComponent(const TypeInfo& type);

    // The first component of type T on this object; null when there is none.
    template <class T>
    T* GetComponent() const;
    // Every component of type T on this object, in order.
    template <class T>
    std::vector<T*> GetComponents() const;
    // The first component of type T on this object or below it (depth first; inactive
    // objects only when asked).
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // The first component of type T on this object or above it.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;
    // The first component that is an instance of a registered type.
    Component* GetComponent(const TypeInfo& type) const;

    // Every component, the transform first.
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Calls the operation `name` (no argument) on every component that has it. Components of an
    // inactive object receive nothing. With RequireReceiver an error names the message and the
    // object when nobody received it.
    void SendMessage(std::string_view name, SendMessageOptions options = SendMessageOptions::RequireReceiver);
    // The same with one argument; operations that take no argument receive it too.
    void SendMessage(std::string_view name, const std::any& argument,
                     SendMessageOptions options = SendMessageOptions::RequireReceiver);
    // What SendMessage does, without its error: calls `name` on every component that has it (an
    // `argument`, when given, goes to the overload taking one if it accepts the value, else the one
    // taking none) and returns how many received it. Receivers are taken before any is called, so
    // components a receiver adds or removes do not upset the walk; it allocates nothing.
    int DeliverMessage(std::string_view name, const std::any* argument);

private:
    friend class World;
    friend class Component;
    friend class Transform;
    SceneObject(std::string name, Scene* scene);

    void AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;
    // Hierarchy walks for the templates below, which cannot see Transform's definition here.
    std::size_t ChildObjectCount() const;
    const SceneObject& ChildObject(std::size_t index) const;
    const SceneObject* ParentObject() const;

    std::string name_;
    std::string contentId_;
    Scene* scene_ = nullptr;  // meaningful for roots; children report their root's
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::uint64_t creationIndex_ = 0;
    std::size_t storageIndex_ = 0;  // position in the world's object list
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyPending_ = false;
    bool tornDown_ = false;  // OnDisable/OnDestroy have run; freed at the end of the flush
    bool underConstruction_ = false;  // made by a loader that has not finished: no lifecycle, not found
};

}  // namespace engine

namespace engine {

template <class T>
    requires std::is_base_of_v<Component, T>
T& SceneObject::AddComponent() {
    auto component = std::make_unique<T>();
    T& ref = *component;
    AttachComponent(std::move(component), TypeOfOrNull<T>());
    return ref;
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : components_) {
        if (auto* typed = ComponentAs<T>(c.get())) return typed;
    }
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (auto* typed = ComponentAs<T>(c.get())) out.push_back(typed);
    }
    return out;
}

template <class T>
void SceneObject::CollectInChildren(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (const auto& c : components_) {
        if (auto* typed = ComponentAs<T>(c.get())) {
            out.push_back(typed);
            if (firstOnly) return;
        }
    }
    for (std::size_t i = 0; i < ChildObjectCount(); ++i) {
        ChildObject(i).CollectInChildren(out, includeInactive, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, true);
    return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive, false);
    return out;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInParent(bool includeInactive) const {
    std::vector<T*> out;
    for (const SceneObject* object = this; object != nullptr; object = object->ParentObject()) {
        if (!includeInactive && !object->activeInHierarchy_) continue;
        for (auto* c : object->GetComponents<T>()) out.push_back(c);
    }
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent(bool includeInactive) const {
    for (const SceneObject* object = this; object != nullptr; object = object->ParentObject()) {
        if (!includeInactive && !object->activeInHierarchy_) continue;
        if (T* c = object->GetComponent<T>()) return c;
    }
    return nullptr;
}

}  // namespace engine

#include "engine/core/Transform.h"
