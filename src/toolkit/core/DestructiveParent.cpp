/*
 * Keeps a list of parked objects with their remaining seconds and counts it down once per Update.
 * Objects enter the list through AddChild or simply by being parented under this transform, and
 * leave it when their time runs out, when they die or when they are moved to another parent. The
 * transform hierarchy decides who belongs here; the list only holds the times.
 */
#include "toolkit/core/DestructiveParent.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"
#include "toolkit/core/SingletonUtility.h"

namespace Corvane::Utilities {

engine::Ref<DestructiveParent> DestructiveParent::sharedInstance;

DestructiveParent* DestructiveParent::SharedInstance() {
    if (!SharedInstanceCreated()) {
        sharedInstance = SingletonUtility::LoadPersistentSingleton<DestructiveParent>(DefaultInstanceName);
    }
    return sharedInstance.Get();
}

DestructiveParent::Entry* DestructiveParent::Find(const engine::SceneObject* child) {
    for (Entry& entry : ChildTimerDictionary) {
        if (entry.first == child) return &entry;
    }
    return nullptr;
}

float DestructiveParent::RemainingTime(const engine::SceneObject* child) const {
    for (const Entry& entry : ChildTimerDictionary) {
        if (entry.first == child) return entry.second;
    }
    return -1;
}

void DestructiveParent::AddChild(engine::SceneObject* child, float destructionTimer) {
    if (child == nullptr) return;
    if (Entry* parked = Find(child)) {
        // A zero or negative time leaves a parked child's countdown alone: with 3 seconds left, a
        // call with -1 keeps the 3.
        if (destructionTimer > 0) parked->second = destructionTimer;
        return;
    }
    // A time of exactly 0 stays 0: the child goes on the next frame.
    const float time = destructionTimer < 0 ? defaultDestructionTime : destructionTimer;
    // Without this entry the next Update would adopt the child with the default time instead of
    // the requested one.
    ChildTimerDictionary.emplace_back(child, time);
    child->GetTransform().SetParent(&GetTransform());
}

void DestructiveParent::Update() {
    const engine::Transform& own = GetTransform();
    for (const engine::Transform* childTransform : own.Children()) {
        engine::SceneObject& child = childTransform->GetSceneObject();
        // Adopts objects that were parented here without AddChild. They start with the default
        // time and already lose this frame's delta below.
        if (Find(&child) == nullptr) ChildTimerDictionary.emplace_back(&child, defaultDestructionTime);
    }
    // Runs before the countdown so that dead objects never reach the due list as null and objects
    // moved elsewhere are not destroyed.
    std::erase_if(ChildTimerDictionary, [&own](const Entry& entry) {
        const engine::SceneObject* child = entry.first.Get();
        return child == nullptr || child->GetTransform().Parent() != &own;
    });
    const float delta = engine::Time::DeltaTime();
    // Due objects are collected first and destroyed afterwards, because erasing entries inside the
    // loop over the same vector would invalidate its iterators.
    due.clear();
    for (Entry& entry : ChildTimerDictionary) {
        entry.second -= delta;
        if (entry.second <= 0) due.push_back(entry.first.Get());
    }
    for (engine::SceneObject* child : due) {
        engine::Destroy(child);
        std::erase_if(ChildTimerDictionary, [child](const Entry& entry) { return entry.first == child; });
    }
}

REGISTER_COMPONENT(DestructiveParent, "Corvane.Utilities.DestructiveParent") {
    type.Doc("Destroys the objects parked under it once each one's time has run out.")
        .Field("defaultDestructionTime", &DestructiveParent::defaultDestructionTime);
}

}  // namespace Corvane::Utilities
