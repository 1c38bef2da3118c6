/*
 * Switches a component on and off through the current World and hands its routines and delayed
 * operations to the Engine's scheduler. Handles of started routines are kept here so that they can
 * be stopped together, while delayed calls are looked up in the scheduler by component and
 * operation name. Name and transform are read through the owner and need one; DisplayName also
 * works without.
 */
#include "engine/core/Component.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/TypeInfo.h"

namespace engine {

Component::Component() = default;

Component::~Component() = default;

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

const std::string& Component::Name() const { return owner_->Name(); }

std::string Component::DisplayName() const {
    if (owner_ == nullptr) return type_ != nullptr ? type_->Name() : std::string("component");
    return owner_->Name() + " (" + (type_ != nullptr ? type_->Name() : std::string("component")) + ")";
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored, so a change made before the component has awoken is kept without
    // involving the World.
    if (owner_ == nullptr || !awoken_ || destroyed_) return;
    World& world = World::Current();
    if (enabled) {
        if (owner_->ActiveInHierarchy()) world.ActivateComponent(*this);
    } else {
        world.DeactivateComponent(*this);
    }
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (owner_ == nullptr || !owner_->ActiveInHierarchy() || destroyed_) {
        Log::Error("A routine cannot start because '" + (owner_ != nullptr ? owner_->Name() : std::string("?")) +
                       "' is inactive or destroyed; activate the object first",
                   this);
        return {};
    }
    // Forget the handles of routines that have ended. Pruning when the list has doubled since
    // the last time keeps starting a routine cheap however many this component runs.
    if (routines_.size() >= prunePoint_) {
        routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                       [](const RoutineHandle& h) { return !h.IsRunning(); }),
                        routines_.end());
        // With 3 routines left the next pruning waits for 8 handles, with 20 left for 40.
        prunePoint_ = std::max<std::size_t>(8, routines_.size() * 2);
    }
    RoutineHandle handle = Engine::Current().Routines().Start(std::move(routine), this);
    if (handle.IsRunning()) routines_.push_back(handle);
    return handle;
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (Engine::HasCurrent()) Engine::Current().Routines().Stop(handle);
    handle = {};
}

void Component::StopAllRoutines() {
    if (routines_.empty() || !Engine::HasCurrent()) return;
    std::vector<RoutineHandle> handles;
    // Emptying the member first lets the loop walk a local list that later changes to routines_
    // cannot disturb.
    handles.swap(routines_);
    for (const RoutineHandle& h : handles) Engine::Current().Routines().Stop(h);
}

void Component::Invoke(std::string_view operation, float delay) {
    Engine::Current().Routines().Invoke(*this, operation, delay);
}

void Component::CancelInvoke(std::string_view operation) {
    // An empty name is what the overload without arguments passes to cancel everything, so it must
    // not get through here.
    if (operation.empty()) return;
    Engine::Current().Routines().CancelInvoke(*this, operation);
}

void Component::CancelInvoke() {
    if (Engine::HasCurrent()) Engine::Current().Routines().CancelInvoke(*this, {});
}

bool Component::IsInvoking(std::string_view operation) const {
    return Engine::Current().Routines().IsInvoking(*this, operation);
}

}  // namespace engine
