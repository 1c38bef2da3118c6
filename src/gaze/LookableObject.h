#pragma once
// Base of everything that reacts to being looked at: turns the gaze pointer's enter
// and exit messages into a dwell timer and three callbacks (gaze started, still on
// it with the elapsed time, ended).

#include "engine/core/Component.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class LookableObject : public engine::Component {
    REFLECTED_TYPE(LookableObject);

public:
    // An authored reaction: a hook that can be limited to fire once for the component's life.
    class LookEvent {
        REFLECTED_TYPE(LookEvent);

    public:
        virtual ~LookEvent() = default;
        bool FireOnce() const { return fireOnce; }
        bool EventCalledAlready() const { return eventCalledAlready; }
        // Fires the hook, unless it fires once and already has.
        void FireEvent();

        bool fireOnce = false;
        engine::EventHook<> EventToFire;

    private:
        bool eventCalledAlready = false;
    };

    // Length of the current continuous gaze, in scaled seconds.
    float Timer() const { return timer; }
    bool IsLookedAt() const { return isLookedAt; }

    // The gaze entered this object.
    virtual void OnLookingAt();
    // The gaze left this object.
    virtual void OnStoppedLooking();

    void Update() override;

protected:
    // Called every frame while looked at, with the time looked at before this frame.
    engine::Callback<float> OnObjectStillVisible;
    // Called when a gaze starts: from the enter message and again from the next frame step.
    engine::Callback<> OnObjectStartsBeingVisible;
    engine::Callback<> OnObjectStopsBeingVisible;

private:
    float timer = 0;
    bool isLookedAt = false;
    bool OnLookedAtStartsBeingVisibleFired = false;
};

}  // namespace Corvane::Brambleton
