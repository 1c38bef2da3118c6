#pragma once
// The world holds every scene and scene object of the running engine, calls the
// components' lifecycle steps, and tears destroyed objects down once per frame
// (step 12), so destroying never invalidates an object while a frame walks it.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world of the running engine.
    static World& Current();

    // --- Scenes ---
    // Makes a new empty scene; a loader that builds it over several frames makes it not loaded
    // yet and calls MarkLoaded when it is complete.
    Scene& CreateScene(std::string name, std::string path = {}, bool loaded = true);
    void MarkLoaded(Scene& scene) { scene.loaded_ = true; }
    // The scene new objects go to.
    Scene& ActiveScene() const { return *active_; }
    // Makes a loaded scene the active one; false for unloaded or persistent scenes.
    bool SetActiveScene(Scene& scene);
    // The scene that holds persistent objects.
    Scene& PersistentScene() const { return *persistent_; }
    // Loaded scenes (the persistent one excluded), in load order.
    std::vector<Scene*> LoadedScenes() const;
    Scene* FindScene(std::string_view name) const;
    // The scene with this handle while it exists (loaded or being built); null once it is gone.
    // Code that keeps a scene across frames keeps its handle, never the Scene itself.
    Scene* FindSceneByHandle(int handle) const;
    // Destroys every object of a scene now and frees the scene, so `scene` must not be used
    // after the call. When it was active, the first other loaded scene becomes active (a new
    // empty one when none is left).
    void UnloadScene(Scene& scene);
    // Frees a scene that never finished loading (its build failed and removed its objects).
    void DiscardScene(Scene& scene);
    // Moves a root object into another loaded scene.
    void MoveToScene(SceneObject& object, Scene& scene);

    // --- Objects ---
    SceneObject& CreateObject(std::string name);
    // Makes a new root object in a given scene. An object under construction belongs to a loader
    // that builds over several frames: its components get no lifecycle calls and searches do not
    // see it until FinishBuild.
    SceneObject& CreateObject(std::string name, Scene& scene, bool underConstruction = false);
    // Marks an object (with its subtree) or a component for teardown at the end of the frame.
    void Destroy(Object* target);
    // Tears an object or a component down now.
    void DestroyImmediate(Object* target);
    // Copies an object and its subtree; references inside the subtree point at the copies.
    SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
    // A copy whose root starts inactive, so none of its components wakes before the caller has
    // trimmed it and activates it.
    SceneObject* InstantiateInactive(const SceneObject& original, Transform* parent = nullptr);
    // Makes a root object (or the object of a component) survive single-mode loads.
    void DontDestroyOnLoad(Object& target);
    // Every live object, in creation order (including inactive ones).
    const std::vector<SceneObject*>& Objects() const { return order_; }
    SceneObject* FindObject(std::string_view name) const;

    // --- Frame steps, called by the engine ---
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void FlushDestroyed();
    void DeliverPause(bool paused);
    // Tears everything down (engine shutdown).
    void DestroyAll();

    // Ends the construction of a tree (built inside a BuildScope or made under construction):
    // its objects become visible to searches and the active part runs Awake and OnEnable.
    // With `deferredStarts`, the components that would be queued for Start go there instead
    // (a loader that finishes a scene over several frames queues them all at its end).
    void FinishBuild(SceneObject& root, std::vector<ObjectHandle>* deferredStarts = nullptr);
    // Queues components for Start in the next step 4.
    void QueueStarts(const std::vector<ObjectHandle>& components);
    // Recomputes "active in hierarchy" below `root` and runs the lifecycle steps that follow
    // (none inside a BuildScope).
    void RefreshActive(SceneObject& root);

    // Creates components without running lifecycle steps while a tree is being built; the
    // builder activates the finished tree. Loaders and Instantiate use it.
    class BuildScope {
    public:
        explicit BuildScope(World& world) : world_(world) { ++world_.building_; }
        ~BuildScope() { --world_.building_; }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        World& world_;
    };

private:
    SceneObject* Copy(const SceneObject& original, Transform* parent, bool active);
    friend class SceneObject;
    friend class Component;
    friend class Transform;

    void OnAttached(Component& component);
    void ActivateComponent(Component& component);
    void DeactivateComponent(Component& component);
    void CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const;
    void RunTeardownCallbacks(SceneObject& root);
    void Forget(Scene& scene);
    void FreeSubtree(SceneObject& root);
    void TearDown(Component& component);
    void Compact();
    void Unlist(Component& component);
    void QueueStart(Component& component);
    // Calls `call` on every component of a per-frame list that is there, enabled, on an active
    // object and started when its turn comes. The list is walked as it stood when the walk began:
    // removed components leave holes (compacted after the walk), added ones wait for the next
    // frame. A component that does not override the step is dropped from the list.
    template <class Call>
    void Walk(std::vector<Component*>& list, std::uint32_t Component::*slot, bool Component::*wanted,
              Call call) {
        ++walking_;
        const std::size_t count = list.size();
        for (std::size_t i = 0; i < count; ++i) {
            Component* c = list[i];
            if (c == nullptr || !c->live_ || !c->started_) continue;
            call(*c);
            // Read from the list, not from `c`: the call may have freed it (its slot is null then).
            if (list[i] == c && !(c->*wanted)) {
                list[i] = nullptr;
                c->*slot = 0;
                listsDirty_ = true;
            }
        }
        --walking_;
    }

    std::vector<std::unique_ptr<Scene>> scenes_;
    Scene* active_ = nullptr;
    Scene* persistent_ = nullptr;
    int nextSceneHandle_ = 1;

    std::vector<std::unique_ptr<SceneObject>> objects_;  // ownership; compacted in FlushDestroyed
    std::vector<SceneObject*> order_;                    // live objects in creation order
    std::vector<Component*> updates_;
    std::vector<Component*> lateUpdates_;
    std::vector<ObjectHandle> starts_, startsWork_;
    std::vector<ObjectHandle> destroyQueue_, destroyWork_;
    std::uint64_t nextCreationIndex_ = 1;
    int building_ = 0;
    int walking_ = 0;  // per-frame walks under way; the lists they read are not compacted meanwhile
    bool listsDirty_ = false;
    bool objectsFreed_ = false;
    std::vector<ObjectHandle>* startSink_ = nullptr;
    // Lists for the walks of activation and teardown. A walk calls game code, which may start
    // another walk, so each walk borrows lists of its own from these pools and gives them back:
    // once the pools have grown, those walks allocate nothing.
    std::vector<std::vector<ObjectHandle>> handleLists_;
    std::vector<std::vector<SceneObject*>> objectLists_;
};

// --- The usual object operations, on the running engine's world ---

// Destroys an object, its subtree or a component at the end of the frame.
void Destroy(Object* target);
template <class T>
void Destroy(const Ref<T>& target) {
    Destroy(static_cast<Object*>(target.Get()));
}
// Destroys at once; for tests and tools.
void DestroyImmediate(Object* target);
// Copies an object and its subtree into the active scene (or under `parent`).
SceneObject* Instantiate(const SceneObject& original, Transform* parent = nullptr);
// Keeps a root object across single-mode scene loads.
void DontDestroyOnLoad(Object& target);

// The first active component of type T, in creation order; null when there is none.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    T* first = nullptr;
    for (SceneObject* object : World::Current().Objects()) {
        if (!includeInactive && !object->ActiveInHierarchy()) continue;
        for (const auto& c : object->Components()) {
            if (first != nullptr && c->CreationIndex() >= first->CreationIndex()) continue;
            if (T* typed = dynamic_cast<T*>(c.get())) first = typed;
        }
    }
    return first;
}

// Every component of type T on active objects (disabled ones too), in creation order.
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> found;
    for (SceneObject* object : World::Current().Objects()) {
        if (!includeInactive && !object->ActiveInHierarchy()) continue;
        for (T* c : object->GetComponents<T>()) found.push_back(c);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const T* a, const T* b) { return a->CreationIndex() < b->CreationIndex(); });
    return found;
}

}  // namespace engine
