#pragma once
// Fires authored events by gaze time: each once the current gaze has lasted at least
// that event's time.

#include <vector>

#include "gaze/LookableObject.h"

namespace Corvane::Brambleton {

class LookTriggeredTimer : public LookableObject {
    REFLECTED_TYPE(LookTriggeredTimer);

public:
    class LookTimeEvent : public LookEvent {
        REFLECTED_TYPE(LookTimeEvent);

    public:
        float Time() const { return time; }
        void SetTime(float seconds) { time = seconds; }

        float time = 0;
    };

    void OnLookingAt() override { LookableObject::OnLookingAt(); }
    void OnStoppedLooking() override { LookableObject::OnStoppedLooking(); }

protected:
    void Start() override;

private:
    void FireLookedAfterTimeEvent(float gazeTime);

    std::vector<LookTimeEvent> OnLookAtTimeEvent;
};

}  // namespace Corvane::Brambleton
