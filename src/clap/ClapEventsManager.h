#pragma once
// Turns claps into story progress in the scene that asks the child to clap. It counts
// the microphone trigger's claps (or the clap listener's, or both, each with its own running
// count); once enough have been heard, or once the fallback
// delay has run out, it stores that the clap scene was completed, shows the scene's
// navigation buttons and invokes its completion hook. On later visits the first-time
// check can skip the clapping and only show the buttons.
//
// The fallback is not cancelled by claps: when claps completed the scene first, the
// fallback completes it once more when its delay runs out.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

class MicrophoneTrigger;

namespace Corvane::Brambleton {

class ClapListener;
class Storyteller;

class ClapEventsManager : public engine::Component {
    REFLECTED_TYPE(ClapEventsManager);

public:
    // Starts counting the trigger's claps and arms the fallback.
    void SubscribeClapEvent();
    // On a device where the clap scene was completed before, shows the navigation buttons
    // (their gaze activation after `timer` seconds); otherwise invokes the first-time action.
    void FirstTimeClapSceneCallback(float timer);
    void FirstTimeClapSceneCallback() { FirstTimeClapSceneCallback(0); }

    // The stored setting that remembers a completed clap scene.
    const std::string& PrefKey() const { return isFirstTimeClapScenePrefKey; }

private:
    void OnClapRegistered(int clapCount);
    engine::Routine DoAfterDelay(engine::Callback<> action, float delay);

    engine::Ref<MicrophoneTrigger> microphone;
    engine::Ref<Storyteller> storyteller;
    engine::Ref<ClapListener> clapListener;  // counts beside (or instead of) the trigger
    int clapCountToCompleteScene = 3;
    float timerBeforeCallback = 10;
    engine::EventHook<> callbackOnClapCountAchieved;
    engine::EventHook<> firstTimeClapSceneAction;
    std::string isFirstTimeClapScenePrefKey = "firstTimeClapScene";
};

}  // namespace Corvane::Brambleton
