/*
 * Owns the scenes and scene objects and takes components through Awake, OnEnable, Start, the
 * per-frame calls, OnDisable and OnDestroy. Callbacks may create or destroy objects, so walks that
 * call them mostly gather handles first and resolve each one again before use. Building and waking
 * are separate: Copy assembles a subtree, then RefreshActive and FinishBuild wake it. Destruction
 * has two phases, RunTeardownCallbacks and then FreeSubtree, which leaves gaps in the lists that
 * Compact closes; Destroy merely queues, and FlushDestroyed does the work.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/log/Log.h"
#include "engine/reflection/ReadContext.h"
#include "engine/reflection/TypeInfo.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
namespace {

// A live handle always names the object it was taken from, so handles taken from components
// resolve to components.
Component* AsComponent(ObjectHandle handle) { return static_cast<Component*>(ObjectTable::Resolve(handle)); }
// Null for a component's handle as well as for one that no longer resolves; FlushDestroyed relies
// on this to sort a queue that mixes objects and components.
SceneObject* AsSceneObject(ObjectHandle handle) {
    return dynamic_cast<SceneObject*>(ObjectTable::Resolve(handle));
}

// Replaces `out` with the handles of the object's components, so a walk that calls them
// survives components destroying themselves or others.
void ComponentHandles(const SceneObject& object, std::vector<ObjectHandle>& out) {
    out.clear();
    for (const auto& c : object.Components()) out.push_back(c->Handle());
}

// A list taken from one of the world's pools for the length of a walk, and given back after
// (emptied, its capacity kept).
template <class T>
class Borrowed {
public:
    explicit Borrowed(std::vector<std::vector<T>>& pool) : pool_(pool) {
        // A list on loan is out of the pool, so a nested walk, such as an OnEnable that turns
        // another object on, gets a list of its own.
        if (!pool_.empty()) {
            list_.swap(pool_.back());
            pool_.pop_back();
        }
        // The lists change roles from call to call; with room for a small subtree each, turning an
        // object on or off never grows one.
        if (list_.capacity() < kSmallSubtree) list_.reserve(kSmallSubtree);
    }
    ~Borrowed() {
        list_.clear();
        pool_.push_back(std::move(list_));
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

    std::vector<T>& operator*() { return list_; }
    std::vector<T>* operator->() { return &list_; }

private:
    static constexpr std::size_t kSmallSubtree = 64;
    std::vector<std::vector<T>>& pool_;
    std::vector<T> list_;
};

}  // namespace

World::World() {
    scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad", "", nextSceneHandle_++));
    persistent_ = scenes_.back().get();
    // The persistent flag keeps this scene out of LoadedScenes and FindScene and makes
    // SetActiveScene, UnloadScene and DiscardScene refuse it.
    persistent_->persistent_ = true;
    active_ = &CreateScene("Untitled");
}

World::~World() { DestroyAll(); }

World& World::Current() { return Engine::Current().GetWorld(); }

// --- Scenes --------------------------------------------------------------------

Scene& World::CreateScene(std::string name, std::string path, bool loaded) {
    scenes_.push_back(std::make_unique<Scene>(std::move(name), std::move(path), nextSceneHandle_++));
    // With `loaded` false the scene has a handle but stays hidden from LoadedScenes and FindScene;
    // DiscardScene, not UnloadScene, removes it while in that state.
    scenes_.back()->loaded_ = loaded;
    if (active_ == nullptr) active_ = scenes_.back().get();
    return *scenes_.back();
}

bool World::SetActiveScene(Scene& scene) {
    if (!scene.loaded_ || scene.persistent_) return false;
    active_ = &scene;
    return true;
}

std::vector<Scene*> World::LoadedScenes() const {
    std::vector<Scene*> loaded;
    for (const auto& scene : scenes_) {
        if (scene->loaded_ && !scene->persistent_) loaded.push_back(scene.get());
    }
    return loaded;
}

Scene* World::FindScene(std::string_view name) const {
    for (const auto& scene : scenes_) {
        if (scene->loaded_ && !scene->persistent_ && scene->name_ == name) return scene.get();
    }
    return nullptr;
}

Scene* World::FindSceneByHandle(int handle) const {
    for (const auto& scene : scenes_) {
        if (scene->handle_ == handle) return scene.get();
    }
    return nullptr;
}

void World::UnloadScene(Scene& scene) {
    if (scene.persistent_ || !scene.loaded_) return;
    const std::vector<SceneObject*> roots = scene.GetRootObjects();
    std::vector<ObjectHandle> handles;
    for (SceneObject* root : roots) handles.push_back(root->Handle());
    // Callbacks run for the roots before this function frees one, so an OnDestroy can still reach
    // objects under another root of the scene. The handles are resolved again each time because a
    // callback may already have freed a root.
    for (ObjectHandle h : handles) {
        if (SceneObject* root = AsSceneObject(h)) RunTeardownCallbacks(*root);
    }
    for (ObjectHandle h : handles) {
        if (SceneObject* root = AsSceneObject(h)) FreeSubtree(*root);
    }
    Compact();
    Forget(scene);
}

// Takes a scene whose loaded_ is false; Forget frees its objects without OnDisable or OnDestroy.
void World::DiscardScene(Scene& scene) {
    if (scene.persistent_ || scene.loaded_) return;
    Forget(scene);
}

void World::Forget(Scene& scene) {
    // Objects made in this scene by its own teardown (an OnDestroy that creates one) have nobody
    // left to tear them down; they go with the scene so none points at it afterwards.
    std::vector<SceneObject*> leftovers;
    for (const auto& object : objects_) {
        if (object && object->transform_->parent_ == nullptr && object->scene_ == &scene) leftovers.push_back(object.get());
    }
    for (SceneObject* object : leftovers) FreeSubtree(*object);
    Compact();
    // Compared before the erase, which destroys `scene`; the reference must not be used after it.
    const bool wasActive = active_ == &scene;
    scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.get() == &scene; }),
                  scenes_.end());
    if (!wasActive) return;
    active_ = nullptr;
    for (const auto& other : scenes_) {
        if (other->loaded_ && !other->persistent_) {
            active_ = other.get();
            break;
        }
    }
    // The one-argument CreateObject dereferences active_, so a replacement is made when no loaded
    // scene is left.
    if (active_ == nullptr) active_ = &CreateScene("Untitled");
}

void World::MoveToScene(SceneObject& object, Scene& scene) {
    if (object.GetTransform().Parent() != nullptr) {
        Log::Warning("Only root objects can move to another scene; detach '" + object.Name() + "' first", &object);
        return;
    }
    if (!scene.loaded_) return;
    // Membership is written on the root alone; Forget likewise looks at the scene_ of roots and
    // reaches children through the hierarchy.
    object.scene_ = &scene;
}

// --- Objects -------------------------------------------------------------------

SceneObject& World::CreateObject(std::string name) { return CreateObject(std::move(name), *active_); }

SceneObject& World::CreateObject(std::string name, Scene& scene, bool underConstruction) {
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name), &scene));
    SceneObject& ref = *object;
    ref.creationIndex_ = nextCreationIndex_++;
    // The index is the size before the push, so objects_[storageIndex_] is this object;
    // FreeSubtree relies on it and Compact renews it.
    ref.storageIndex_ = objects_.size();
    ref.underConstruction_ = underConstruction;
    objects_.push_back(std::move(object));
    // An object under construction stays out of order_, which hides it from FindObject and
    // DeliverPause until FinishBuild lists it.
    if (!underConstruction) order_.push_back(&ref);
    auto transform = std::make_unique<Transform>();
    ref.transform_ = transform.get();
    ref.AttachComponent(std::move(transform), TypeOfOrNull<Transform>());
    return ref;
}

void World::Destroy(Object* target) {
    if (target == nullptr) return;
    if (auto* object = dynamic_cast<SceneObject*>(target)) {
        if (object->destroyPending_) return;
        // The flag makes a second Destroy of the same object a no-op; teardown waits for
        // FlushDestroyed, so the object stays usable until then.
        object->destroyPending_ = true;
        destroyQueue_.push_back(object->Handle());
        return;
    }
    if (auto* component = dynamic_cast<Component*>(target)) {
        // transform_ is a raw pointer to one of the object's components and is used without a null
        // check, so the Transform must live as long as its object.
        if (dynamic_cast<Transform*>(component) != nullptr) {
            Log::Error("A transform cannot be destroyed on its own; destroy its object instead", component);
            return;
        }
        if (component->destroyPending_) return;
        component->destroyPending_ = true;
        destroyQueue_.push_back(component->Handle());
        return;
    }
    Log::Warning("Assets are owned by the resource store and are not destroyed", target);
}

void World::DestroyImmediate(Object* target) {
    if (target == nullptr) return;
    if (auto* object = dynamic_cast<SceneObject*>(target)) {
        // Taken beforehand because a callback run by the teardown may free the object, leaving
        // `object` dangling.
        const ObjectHandle handle = object->Handle();
        RunTeardownCallbacks(*object);
        if (SceneObject* still = AsSceneObject(handle)) FreeSubtree(*still);
        Compact();
        return;
    }
    if (auto* component = dynamic_cast<Component*>(target)) {
        if (dynamic_cast<Transform*>(component) != nullptr) {
            Log::Error("A transform cannot be destroyed on its own; destroy its object instead", component);
            return;
        }
        TearDown(*component);
        return;
    }
    Log::Warning("Assets are owned by the resource store and are not destroyed", target);
}

void World::DontDestroyOnLoad(Object& target) {
    SceneObject* object = dynamic_cast<SceneObject*>(&target);
    if (object == nullptr) {
        if (auto* component = dynamic_cast<Component*>(&target)) object = &component->GetSceneObject();
    }
    if (object == nullptr) return;
    if (object->GetTransform().Parent() != nullptr) {
        Log::Warning("DontDestroyOnLoad works on root objects only; call it on the root of '" + object->Name() +
                         "' or detach it first",
                     object);
        return;
    }
    object->scene_ = persistent_;
}

SceneObject* World::FindObject(std::string_view name) const {
    for (SceneObject* object : order_) {
        if (object->ActiveInHierarchy() && object->Name() == name) return object;
    }
    return nullptr;
}

SceneObject* World::Instantiate(const SceneObject& original, Transform* parent) {
    return Copy(original, parent, true);
}

SceneObject* World::InstantiateInactive(const SceneObject& original, Transform* parent) {
    return Copy(original, parent, false);
}

// Works in two passes: the first creates the objects and components and maps each source to its
// copy, the second copies the fields. The context thus already knows the copies when a field
// refers to something created later in the walk.
SceneObject* World::Copy(const SceneObject& original, Transform* parent, bool active) {
    SceneObject* root = nullptr;
    {
        // Holds back waking until the fields are filled in. The block must end before
        // RefreshActive below, which changes flags but calls nothing while building_ is above
        // zero.
        BuildScope scope(*this);
        CloneContext context;
        std::vector<std::pair<const Component*, Component*>> pairs;
        struct Copier {
            World& world;
            CloneContext& context;
            std::vector<std::pair<const Component*, Component*>>& pairs;
            SceneObject& Copy(const SceneObject& source, Transform* parent) {
                // Taken before the copy is parented: a copy placed under its own original must not
                // be copied again as one of the original's children.
                const std::vector<Transform*> children = source.GetTransform().Children();
                SceneObject& copy = world.CreateObject(source.Name());
                copy.activeSelf_ = source.activeSelf_;
                copy.layer_ = source.layer_;
                copy.contentId_ = source.contentId_;
                context.Map(&source, &copy);
                context.Map(&source.GetTransform(), &copy.GetTransform());
                Transform& t = copy.GetTransform();
                t.localPosition_ = source.GetTransform().localPosition_;
                t.localRotation_ = source.GetTransform().localRotation_;
                t.localScale_ = source.GetTransform().localScale_;
                // The local values were copied just above, so worldPositionStays is false; true
                // would take them for a world placement and convert them to the parent's space.
                if (parent != nullptr) t.SetParent(parent, false);
                for (const auto& component : source.Components()) {
                    if (component.get() == source.transform_) continue;
                    const TypeInfo* type = component->Type();
                    std::unique_ptr<Component> made = type != nullptr ? type->CreateComponent() : nullptr;
                    if (made == nullptr) {
                        Log::Error("Instantiate: a component of '" + source.Name() +
                                       "' has no registered type, so the copy lacks it; register the type",
                                   &source);
                        continue;
                    }
                    made->enabled_ = component->enabled_;
                    Component* raw = made.get();
                    copy.AttachComponent(std::move(made), type);
                    context.Map(component.get(), raw);
                    pairs.emplace_back(component.get(), raw);
                }
                for (Transform* child : children) Copy(child->GetSceneObject(), &t);
                return copy;
            }
        };
        Copier copier{*this, context, pairs};
        root = &copier.Copy(original, parent);
        for (const auto& [source, copy] : pairs) {
            for (const FieldInfo* field : copy->Type()->AllFields()) {
                field->copy(static_cast<Object*>(copy), static_cast<const Object*>(source), context);
            }
        }
        root->SetName(original.Name() + "(Clone)");
        // Without a parent the copied local values would be read as world ones. An original at
        // local x = 1 under a plain parent at x = 10 sits at 11, and that is where the copy goes;
        // the scale stays the local one.
        if (parent == nullptr) {
            root->GetTransform().SetPosition(original.GetTransform().Position());
            root->GetTransform().SetRotation(original.GetTransform().Rotation());
        }
        // Turned off before RefreshActive, so no Awake runs until the copy is made active.
        if (!active) root->activeSelf_ = false;
    }
    RefreshActive(*root);
    // SetParent may have set the active flags during the build, in which case RefreshActive sees
    // no change and wakes nothing; FinishBuild covers those objects. Components that both reach
    // are not woken twice, as ActivateComponent tests awoken_ and live_.
    FinishBuild(*root);
    return root;
}

// --- Lifecycle -----------------------------------------------------------------

void World::OnAttached(Component& component) {
    if (dynamic_cast<Transform*>(&component) == nullptr) {
        updates_.push_back(&component);
        // Slots are the index plus one, leaving 0 for "not listed": the first component gets slot
        // 1 at index 0.
        component.updateSlot_ = static_cast<std::uint32_t>(updates_.size());
        lateUpdates_.push_back(&component);
        component.lateUpdateSlot_ = static_cast<std::uint32_t>(lateUpdates_.size());
    }
    if (building_ == 0 && !component.owner_->underConstruction_ && component.owner_->activeInHierarchy_) {
        ActivateComponent(component);
    }
}

// FinishBuild can point startSink_ at a caller's list; QueueStarts is the way from such a list
// into starts_.
void World::QueueStart(Component& component) {
    (startSink_ != nullptr ? *startSink_ : starts_).push_back(component.Handle());
}

void World::QueueStarts(const std::vector<ObjectHandle>& components) {
    starts_.insert(starts_.end(), components.begin(), components.end());
}

void World::ActivateComponent(Component& component) {
    const ObjectHandle handle = component.Handle();
    // Awake does not depend on enabled_: a disabled component on an active object gets Awake here
    // but no OnEnable.
    if (!component.awoken_) {
        component.awoken_ = true;
        component.Awake();
        if (AsComponent(handle) == nullptr) return;  // destroyed itself in Awake
    }
    // Tested afresh after Awake, which may have disabled the component or switched its object off.
    // live_ is set before OnEnable so that a nested activation does not call it twice.
    if (component.enabled_ && !component.live_ && component.owner_->activeInHierarchy_ && !component.destroyed_) {
        component.live_ = true;
        component.OnEnable();
        if (AsComponent(handle) == nullptr) return;
        if (!component.started_) QueueStart(component);
    }
}

void World::DeactivateComponent(Component& component) {
    const ObjectHandle handle = component.Handle();
    if (component.live_) {
        component.live_ = false;
        component.OnDisable();
        if (AsComponent(handle) == nullptr) return;
    }
    component.StopAllRoutines();
}

void World::CollectSubtree(SceneObject& root, std::vector<SceneObject*>& out) const {
    // Parents come before their children, and siblings in list order; waking and teardown inherit
    // this order.
    out.push_back(&root);
    for (Transform* child : root.GetTransform().Children()) CollectSubtree(child->GetSceneObject(), out);
}

void World::RefreshActive(SceneObject& root) {
    Borrowed<ObjectHandle> turnedOn(handleLists_);
    Borrowed<ObjectHandle> turnedOff(handleLists_);
    const Transform* parent = root.GetTransform().Parent();
    struct Walker {
        std::vector<ObjectHandle>& on;
        std::vector<ObjectHandle>& off;
        void Walk(SceneObject& object, bool parentActive) {
            // An object counts as active when it and its ancestors are switched on, so a child
            // with activeSelf_ true under an inactive parent goes to `off` if it was active
            // before.
            const bool active = object.activeSelf_ && parentActive;
            if (active != object.activeInHierarchy_) {
                object.activeInHierarchy_ = active;
                (active ? on : off).push_back(object.Handle());
            }
            for (Transform* child : object.GetTransform().Children()) Walk(child->GetSceneObject(), active);
        }
    };
    Walker walker{*turnedOn, *turnedOff};
    // Flags for the whole subtree settle before the first callback, so code run by one sees the
    // new state of the other objects too.
    walker.Walk(root, parent == nullptr || parent->GetSceneObject().activeInHierarchy_);
    if (building_ > 0) return;
    Borrowed<ObjectHandle> components(handleLists_);
    for (ObjectHandle h : *turnedOff) {
        SceneObject* object = AsSceneObject(h);
        if (object == nullptr || object->activeInHierarchy_ || object->underConstruction_) continue;
        ComponentHandles(*object, *components);
        for (ObjectHandle ch : *components) {
            if (Component* c = AsComponent(ch)) DeactivateComponent(*c);
        }
    }
    for (ObjectHandle h : *turnedOn) {
        SceneObject* object = AsSceneObject(h);
        if (object == nullptr || !object->activeInHierarchy_ || object->underConstruction_) continue;
        ComponentHandles(*object, *components);
        for (ObjectHandle ch : *components) {
            Component* c = AsComponent(ch);
            // The order of the tests matters: when the object has been freed its components are
            // gone too, so `c` is null and `object` is not read.
            if (c != nullptr && object->activeInHierarchy_) ActivateComponent(*c);
        }
    }
}

void World::FinishBuild(SceneObject& root, std::vector<ObjectHandle>* deferredStarts) {
    Borrowed<ObjectHandle> handles(handleLists_);
    {
        // The inner block gives the list of raw pointers back before any callback runs; from there
        // on handles are used.
        Borrowed<SceneObject*> subtree(objectLists_);
        CollectSubtree(root, *subtree);
        for (SceneObject* object : *subtree) {
            handles->push_back(object->Handle());
            if (object->underConstruction_) {
                object->underConstruction_ = false;
                order_.push_back(object);
            }
        }
    }
    // Saved and restored so builds can nest: an Awake that instantiates something leaves the outer
    // sink in place, and those Starts are deferred with the rest.
    std::vector<ObjectHandle>* previousSink = startSink_;
    if (deferredStarts != nullptr) startSink_ = deferredStarts;
    for (ObjectHandle h : *handles) {
        SceneObject* object = AsSceneObject(h);
        if (object == nullptr || !object->activeInHierarchy_) continue;
        // By index: an Awake may add components here (they wake up on their own) or remove some.
        for (std::size_t i = 0; i < object->components_.size(); ++i) {
            Component& c = *object->components_[i];
            ActivateComponent(c);
            // An Awake can free the object or switch it off; this test comes before the loop
            // condition reads components_ again.
            if (AsSceneObject(h) == nullptr || !object->activeInHierarchy_) break;
        }
    }
    startSink_ = previousSink;
}

void World::RunStarts() {
    // After the swap a Start that wakes other components fills starts_, and those run at the next
    // call instead of growing the list being walked.
    startsWork_.swap(starts_);
    for (ObjectHandle h : startsWork_) {
        Component* c = AsComponent(h);
        // A handle can be queued twice when a component is toggled before its Start; started_
        // drops the second. One that is not live loses its place here and is queued again when
        // ActivateComponent next enables it.
        if (c == nullptr || c->started_ || !c->live_) continue;
        c->started_ = true;
        c->Start();
    }
    startsWork_.clear();
}

void World::RunUpdates() {
    Walk(updates_, &Component::updateSlot_, &Component::wantsUpdate_, [](Component& c) { c.Update(); });
}

void World::RunLateUpdates() {
    Walk(lateUpdates_, &Component::lateUpdateSlot_, &Component::wantsLateUpdate_,
         [](Component& c) { c.LateUpdate(); });
}

void World::DeliverPause(bool paused) {
    Borrowed<ObjectHandle> handles(handleLists_);
    for (SceneObject* object : order_) {
        if (!object->activeInHierarchy_) continue;
        for (const auto& c : object->Components()) {
            if (c->live_) handles->push_back(c->Handle());
        }
    }
    for (ObjectHandle h : *handles) {
        if (Component* c = AsComponent(h)) c->OnApplicationPause(paused);
    }
}

// --- Teardown ------------------------------------------------------------------

void World::RunTeardownCallbacks(SceneObject& root) {
    Borrowed<ObjectHandle> objects(handleLists_);
    {
        Borrowed<SceneObject*> subtree(objectLists_);
        CollectSubtree(root, *subtree);
        for (SceneObject* object : *subtree) {
            // When a parent and its child are both queued for destruction, the parent's call
            // covers the child; tornDown_ keeps the child's own call from repeating the callbacks.
            if (object->tornDown_) continue;
            object->tornDown_ = true;
            object->destroyPending_ = true;
            objects->push_back(object->Handle());
        }
    }
    Borrowed<ObjectHandle> components(handleLists_);
    for (ObjectHandle h : *objects) {
        if (SceneObject* object = AsSceneObject(h)) {
            ComponentHandles(*object, *components);
            for (ObjectHandle ch : *components) {
                if (Component* c = AsComponent(ch)) DeactivateComponent(*c);
            }
        }
    }
    for (ObjectHandle h : *objects) {
        if (SceneObject* object = AsSceneObject(h)) {
            ComponentHandles(*object, *components);
            for (ObjectHandle ch : *components) {
                Component* c = AsComponent(ch);
                if (c == nullptr) continue;
                // A component that never had Awake gets no OnDestroy. Setting destroyed_ also
                // stops ActivateComponent from enabling it again.
                if (c->awoken_ && !c->destroyed_) {
                    c->destroyed_ = true;
                    c->OnDestroy();
                    c = AsComponent(ch);
                    if (c == nullptr) continue;
                }
                c->StopAllRoutines();
                c->CancelInvoke();
            }
        }
    }
}

// Calls no component callbacks itself; RunTeardownCallbacks has to come first where they are
// wanted, as in DestroyImmediate.
void World::FreeSubtree(SceneObject& root) {
    if (Transform* parent = root.GetTransform().parent_) {
        auto& siblings = parent->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), &root.GetTransform()), siblings.end());
        root.GetTransform().parent_ = nullptr;
    }
    Borrowed<SceneObject*> subtree(objectLists_);
    CollectSubtree(root, *subtree);
    for (SceneObject* object : *subtree) {
        for (const auto& c : object->Components()) Unlist(*c);
        object->transform_->children_.clear();
        object->transform_->parent_ = nullptr;
    }
    // Slots are emptied, not erased, so the storageIndex_ of the other objects still holds;
    // objectsFreed_ tells Compact to close the gaps and rebuild order_.
    for (SceneObject* object : *subtree) objects_[object->storageIndex_].reset();
    objectsFreed_ = true;
}

void World::TearDown(Component& component) {
    const ObjectHandle handle = component.Handle();
    DeactivateComponent(component);
    Component* c = AsComponent(handle);
    if (c == nullptr) return;
    if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        c->OnDestroy();
        c = AsComponent(handle);
        if (c == nullptr) return;
    }
    c->StopAllRoutines();
    c->CancelInvoke();
    // Has to come before the erase below, which destroys the component while the per-frame lists
    // would still point at it.
    Unlist(*c);
    auto& list = c->owner_->components_;
    list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
}

void World::Unlist(Component& component) {
    if (component.updateSlot_ != 0) {
        // A hole keeps the other slots valid and lets a walk in progress carry on by index. Slot 3
        // is index 2.
        updates_[component.updateSlot_ - 1] = nullptr;
        component.updateSlot_ = 0;
        listsDirty_ = true;
    }
    if (component.lateUpdateSlot_ != 0) {
        lateUpdates_[component.lateUpdateSlot_ - 1] = nullptr;
        component.lateUpdateSlot_ = 0;
        listsDirty_ = true;
    }
}

void World::Compact() {
    if (objectsFreed_) {
        objectsFreed_ = false;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            if (!objects_[i]) continue;
            objects_[i]->storageIndex_ = kept;
            if (kept != i) objects_[kept] = std::move(objects_[i]);
            ++kept;
        }
        objects_.resize(kept);
        order_.clear();
        for (const auto& object : objects_) {
            if (!object->underConstruction_) order_.push_back(object.get());
        }
    }
    // A walk over the per-frame lists reads them by index, so they keep their holes until it ends.
    if (!listsDirty_ || walking_ > 0) return;
    // Cleared after the early return, so holes left during a walk are still noted for the next
    // Compact.
    listsDirty_ = false;
    auto compactList = [](std::vector<Component*>& list, std::uint32_t Component::*slot) {
        std::size_t n = 0;
        for (Component* c : list) {
            if (c == nullptr) continue;
            list[n++] = c;
            // n has already moved past the entry, which gives index plus one: for [a, null, c], c
            // lands at index 1 with slot 2.
            c->*slot = static_cast<std::uint32_t>(n);
        }
        list.resize(n);
    };
    compactList(updates_, &Component::updateSlot_);
    compactList(lateUpdates_, &Component::lateUpdateSlot_);
}

void World::FlushDestroyed() {
    // Objects destroyed by OnDestroy go in the same flush; the bound stops a chain that never ends.
    for (int pass = 0; pass < 16 && !destroyQueue_.empty(); ++pass) {
        // The swap leaves destroyQueue_ empty for what the callbacks queue, which becomes the next
        // pass. Anything left after 16 passes stays queued for a later call.
        destroyWork_.swap(destroyQueue_);
        for (ObjectHandle h : destroyWork_) {
            if (SceneObject* object = AsSceneObject(h)) RunTeardownCallbacks(*object);
        }
        // Callbacks of the whole batch come before this loop frees anything, so queued objects can
        // still reach each other in OnDestroy. A component whose object went earlier in the loop
        // no longer resolves and is skipped.
        for (ObjectHandle h : destroyWork_) {
            if (SceneObject* object = AsSceneObject(h)) {
                FreeSubtree(*object);
            } else if (auto* component = dynamic_cast<Component*>(ObjectTable::Resolve(h))) {
                TearDown(*component);
            }
        }
        destroyWork_.clear();
    }
    Compact();
}

void World::DestroyAll() {
    std::vector<ObjectHandle> roots;
    for (SceneObject* object : order_) {
        // order_ leaves out objects under construction, so those get no callbacks as roots and are
        // released when objects_ is cleared below.
        if (object->GetTransform().Parent() == nullptr) roots.push_back(object->Handle());
    }
    for (ObjectHandle h : roots) {
        if (SceneObject* root = AsSceneObject(h)) RunTeardownCallbacks(*root);
    }
    for (ObjectHandle h : roots) {
        if (SceneObject* root = AsSceneObject(h)) FreeSubtree(*root);
    }
    // Objects made by OnDestroy callbacks have nobody left to tear them down.
    objects_.clear();
    order_.clear();
    updates_.clear();
    lateUpdates_.clear();
    starts_.clear();
    destroyQueue_.clear();
}

// --- Free functions ------------------------------------------------------------

void Destroy(Object* target) { World::Current().Destroy(target); }
void DestroyImmediate(Object* target) { World::Current().DestroyImmediate(target); }
SceneObject* Instantiate(const SceneObject& original, Transform* parent) {
    return World::Current().Instantiate(original, parent);
}
void DontDestroyOnLoad(Object& target) { World::Current().DontDestroyOnLoad(target); }

}  // namespace engine
