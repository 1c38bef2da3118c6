#pragma once
// A unit of game code attached to a scene object.
//
// Life of a component, in the order the engine calls it:
//   Awake      once, inside AddComponent when the object is active in the hierarchy,
//              otherwise when the object first becomes active. Runs even when the
//              component is disabled.
//   OnEnable   each time it becomes enabled on an active object (right after Awake
//              the first time).
//   Start      once, in step 4 of the first frame in which it is enabled and active,
//              before its first Update. A component added during a frame starts in
//              the next one.
//   Update     step 6 of every frame while enabled and active, in creation order.
//   LateUpdate step 9 of every frame while enabled and active.
//   OnDisable  when disabled, when its object becomes inactive, and before OnDestroy.
//              The routines it started are stopped right after.
//   OnDestroy  once, when its object is torn down at the end of the frame (or at
//              once by DestroyImmediate); only for components whose Awake ran.
// Named messages and delayed calls still reach a disabled component on an active
// object; nothing reaches components of inactive objects.

#include <any>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class TypeInfo;
class World;
struct Collision;
class Collider;
struct Collision2D;
class Collider2D;

class Component : public Object {
public:
    ~Component() override;

    // The scene object this component is attached to.
    SceneObject& GetSceneObject() const { return *owner_; }
    // The transform of its scene object.
    Transform& GetTransform() const;
    // The scene object's name.
    const std::string& Name() const;
    std::string DisplayName() const override;
    // The registered type of this component; null for types the registry does not know.
    const TypeInfo* Type() const { return type_; }
    // Components are numbered as they are created; searches return them in this order.
    std::uint64_t CreationIndex() const { return creationIndex_; }

    bool Enabled() const { return enabled_; }
    // Enables or disables per-frame calls; disabling calls OnDisable and stops its routines.
    void SetEnabled(bool enabled);
    // Whether it is enabled and its object is active in the hierarchy.
    bool IsActiveAndEnabled() const { return live_; }

    // Runs the routine's first step now and the rest as it waits; the routine belongs to this
    // component and ends with it. Refused with an error on an inactive object.
    RoutineHandle StartRoutine(Routine routine);
    // Stops one routine this component (or any other) started; the handle becomes empty.
    void StopRoutine(RoutineHandle& handle);
    // Stops every routine this component started.
    void StopAllRoutines();

    // Calls the named operation (no argument) after `delay` seconds of game time.
    void Invoke(std::string_view operation, float delay);
    // Cancels pending delayed calls of one operation of this component.
    void CancelInvoke(std::string_view operation);
    // Cancels every pending delayed call of this component.
    void CancelInvoke();
    // Whether a delayed call of the operation is pending.
    bool IsInvoking(std::string_view operation) const;

    // Components of its object (see SceneObject for the search rules).
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // --- Engine callbacks; override the ones you need. ---
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() { wantsUpdate_ = false; }
    virtual void LateUpdate() { wantsLateUpdate_ = false; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // The application was paused (true) or resumed (false).
    virtual void OnApplicationPause(bool /*paused*/) {}
    // 3D physics: a collision began between a collider of this object and another one.
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    // 3D physics: another collider entered a trigger of this object (or this one entered a trigger).
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    // 2D physics: contacts between non-trigger colliders began, continue, ended.
    virtual void OnCollisionEnter2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionStay2D(const Collision2D& /*collision*/) {}
    virtual void OnCollisionExit2D(const Collision2D& /*collision*/) {}
    // 2D physics: trigger contacts began, continue, ended.
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerStay2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}

protected:
    Component();

private:
    friend class SceneObject;
    friend class World;
    friend class Engine;

    SceneObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::vector<RoutineHandle> routines_;
    std::size_t prunePoint_ = 8;  // prune ended handles when the list grows past this
    std::uint64_t creationIndex_ = 0;
    std::uint32_t updateSlot_ = 0;      // 1-based index in the update list, 0 when not listed
    std::uint32_t lateUpdateSlot_ = 0;  // likewise for LateUpdate
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // OnEnable called and OnDisable not yet
    bool started_ = false;
    bool destroyPending_ = false;
    bool destroyed_ = false;  // OnDestroy has run
    bool wantsUpdate_ = true;
    bool wantsLateUpdate_ = true;
};

// The component as a T, or null when it is not one. Every component of one registered type has
// the same C++ type, so the answer of one dynamic_cast (slow: it compares type names) is kept per
// registered type and wanted type; components of unregistered types, and types that are not
// components (interfaces), go through dynamic_cast each time.
template <class T>
T* ComponentAs(Component* component) {
    if (component == nullptr) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>) {
        const TypeInfo* type = component->Type();
        if (type != nullptr) {
            thread_local std::vector<std::pair<const TypeInfo*, bool>> known;
            for (const auto& [t, is] : known) {
                if (t == type) return is ? static_cast<T*>(component) : nullptr;
            }
            T* result = dynamic_cast<T*>(component);
            known.emplace_back(type, result != nullptr);
            return result;
        }
    }
    return dynamic_cast<T*>(component);
}

}  // namespace engine

#include "engine/core/SceneObject.h"

namespace engine {

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return owner_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return owner_->GetComponentInParent<T>(includeInactive);
}

}  // namespace engine
