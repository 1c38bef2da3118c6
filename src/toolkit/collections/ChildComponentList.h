#pragma once
// A live list of the components of one type found below a scene object (inactive ones
// included), in natural order of their objects' names. The list is searched again whenever
// it is empty or one of its components is gone.

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "toolkit/collections/NaturalSortComparer.h"

namespace Corvane::Utilities::Collections {

template <class T>
class ChildComponentList {
public:
    ChildComponentList(engine::SceneObject* sceneObject, bool findImmediateChildrenOnly, bool sortingDisabled)
        : sceneObject_(sceneObject),
          findImmediateChildrenOnly_(findImmediateChildrenOnly),
          sortingDisabled_(sortingDisabled) {}

    engine::SceneObject* SceneObject() const { return sceneObject_.Get(); }
    void SetSceneObject(engine::SceneObject* object) {
        if (sceneObject_ == object) return;
        sceneObject_ = object;
        SetNeedsRefresh();
    }
    bool FindImmediateChildrenOnly() const { return findImmediateChildrenOnly_; }
    void SetFindImmediateChildrenOnly(bool value) {
        if (findImmediateChildrenOnly_ == value) return;
        findImmediateChildrenOnly_ = value;
        SetNeedsRefresh();
    }
    bool SortingDisabled() const { return sortingDisabled_; }
    void SetSortingDisabled(bool value) {
        if (sortingDisabled_ == value) return;
        sortingDisabled_ = value;
        SetNeedsRefresh();
    }
    // Drops both caches; the next read searches again.
    void SetNeedsRefresh() {
        components_.clear();
        handles_.clear();
        byName_.clear();
        byNameBuilt_ = false;
    }

    // The components, searched again when the cache is empty or holds a freed one.
    const std::vector<T*>& Components() {
        const bool stale = std::any_of(handles_.begin(), handles_.end(), [](const engine::Ref<T>& r) { return !r; });
        if (components_.empty() || stale) Search();
        return components_;
    }
    // Object name -> component; a later duplicate name replaces an earlier one.
    const std::unordered_map<std::string, T*>& ComponentsByName() {
        const std::vector<T*>& list = Components();
        if (!byNameBuilt_) {
            for (T* component : list) {
                if (component != nullptr) byName_[component->GetSceneObject().Name()] = component;
            }
            byNameBuilt_ = true;
        }
        return byName_;
    }
    T* operator[](std::size_t index) {
        const std::vector<T*>& list = Components();
        return index < list.size() ? list[index] : nullptr;
    }
    T* operator[](const std::string& name) {
        const auto& map = ComponentsByName();
        const auto found = map.find(name);
        return found != map.end() ? found->second : nullptr;
    }
    int Count() { return static_cast<int>(Components().size()); }
    int IndexOf(const T* item) {
        const std::vector<T*>& list = Components();
        const auto found = std::find(list.begin(), list.end(), item);
        return found != list.end() ? static_cast<int>(found - list.begin()) : -1;
    }
    void CopyTo(T** array, std::size_t index) {
        for (T* component : Components()) array[index++] = component;
    }
    auto begin() { return Components().begin(); }
    auto end() { return components_.end(); }
    bool IsReadOnly() const { return false; }

    // Moves the item's object under the scene object.
    void Add(T* item) {
        engine::SceneObject* root = SceneObject();
        if (root == nullptr || item == nullptr) return;
        item->GetTransform().SetParent(&root->GetTransform());
        SetNeedsRefresh();
    }
    // Membership by name: true when a listed object bears the item's object's name.
    bool Contains(const T* item) {
        if (item == nullptr) return false;
        return ComponentsByName().count(item->GetSceneObject().Name()) > 0;
    }
    // Detaches and destroys the item's object; false when it is not listed.
    bool Remove(T* item) {
        if (!Contains(item)) return false;
        Discard(item);
        SetNeedsRefresh();
        return true;
    }
    // Detaches and destroys the object of every listed component.
    void Clear() {
        if (SceneObject() == nullptr) return;
        const std::vector<T*> list = Components();
        for (T* component : list) {
            if (component != nullptr) Discard(component);
        }
        SetNeedsRefresh();
    }

private:
    static void Discard(T* item) {
        engine::SceneObject& object = item->GetSceneObject();
        object.GetTransform().SetParent(nullptr);
        engine::Destroy(&object);
    }

    void Search() {
        SetNeedsRefresh();
        engine::SceneObject* root = SceneObject();
        if (root == nullptr) return;
        for (T* component : root->template GetComponentsInChildren<T>(true)) {
            engine::SceneObject& object = component->GetSceneObject();
            if (&object == root) continue;
            const engine::Transform* parent = object.GetTransform().Parent();
            if (findImmediateChildrenOnly_ && (parent == nullptr || &parent->GetSceneObject() != root)) continue;
            components_.push_back(component);
        }
        if (!sortingDisabled_) {
            NaturalSortOrder order(true);
            order.StableSort(components_, [](const T* c) -> const std::string& { return c->GetSceneObject().Name(); });
        }
        handles_.assign(components_.begin(), components_.end());
    }

    engine::Ref<engine::SceneObject> sceneObject_;
    bool findImmediateChildrenOnly_;
    bool sortingDisabled_;
    std::vector<T*> components_;
    std::vector<engine::Ref<T>> handles_;  // tell when a listed component is freed
    std::unordered_map<std::string, T*> byName_;
    bool byNameBuilt_ = false;
};

}  // namespace Corvane::Utilities::Collections
