/*
 * Brings real claps and a timed fallback together in OnClapRegistered, the one place that
 * completes the scene. SubscribeClapEvent attaches that handler to whichever sources are set and
 * starts the delay routine. Completion stores a flag in the settings, which
 * FirstTimeClapSceneCallback reads to choose between showing the buttons and invoking the
 * first-time action.
 */
#include "clap/ClapEventsManager.h"

#include "clap/ClapListener.h"
#include "clap/MicrophoneTrigger.h"
#include "engine/reflection/Registration.h"
#include "engine/settings/Settings.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"
#include "story/Storyteller.h"

namespace Corvane::Brambleton {

void ClapEventsManager::SubscribeClapEvent() {
    if (MicrophoneTrigger* trigger = microphone.Get()) {
        trigger->OnClapCount += engine::Bind<int>(this, &ClapEventsManager::OnClapRegistered);
    }
    if (ClapListener* listener = clapListener.Get()) {
        listener->OnClapCount += engine::Bind<int>(this, &ClapEventsManager::OnClapRegistered);
    }
    const int target = clapCountToCompleteScene;
    // The fallback reports the target itself as the count, so it passes the same check as real
    // claps: with a target of 3 it calls OnClapRegistered(3), even in silence.
    StartRoutine(DoAfterDelay(
        [this, target] {
            engine::Trace::Record("clap-fallback", engine::Json{{"object", Name()}});
            OnClapRegistered(target);
        },
        timerBeforeCallback));
}

void ClapEventsManager::OnClapRegistered(int clapCount) {
    engine::Trace::Record("clap-counted", engine::Json{{"object", Name()}, {"count", clapCount}});
    // Compares one source's running count, never a sum. With a target of 3, two claps from the
    // trigger and two from the listener do not complete the scene; a 3 from either does.
    if (clapCount < clapCountToCompleteScene) return;
    engine::Settings::SetInt(isFirstTimeClapScenePrefKey, 1);
    if (Storyteller* story = storyteller.Get()) story->EnableNavigationButtons(0);
    callbackOnClapCountAchieved.Invoke();
    if (MicrophoneTrigger* trigger = microphone.Get()) {
        // Removal builds the same object and method binding that SubscribeClapEvent added, so the
        // two must stay in step.
        trigger->OnClapCount -= engine::Bind<int>(this, &ClapEventsManager::OnClapRegistered);
    }
    if (ClapListener* listener = clapListener.Get()) {
        listener->OnClapCount -= engine::Bind<int>(this, &ClapEventsManager::OnClapRegistered);
    }
}

// The action is taken by value so that the coroutine keeps its own copy across the waits. A delay
// of zero or less runs it without waiting for a frame; otherwise it runs on the first frame whose
// summed delta time reaches the delay.
engine::Routine ClapEventsManager::DoAfterDelay(engine::Callback<> action, float delay) {
    float timer = 0;
    while (timer < delay) {
        co_await engine::EndOfFrame();
        timer += engine::Time::DeltaTime();
    }
    action();
}

void ClapEventsManager::FirstTimeClapSceneCallback(float timer) {
    // The default of 0 makes a device with nothing stored count as a first visit.
    if (engine::Settings::GetInt(isFirstTimeClapScenePrefKey, 0) != 0) {
        if (Storyteller* story = storyteller.Get()) story->EnableNavigationButtons(timer);
        return;
    }
    firstTimeClapSceneAction.Invoke();
}

// The casts pick one overload each, since the bare member name would be ambiguous.
REGISTER_COMPONENT(ClapEventsManager, "Corvane.Brambleton.ClapEventsManager") {
    type.Doc("Counts claps in the clap scene and completes it at the wanted count or after a fallback time.")
        .Field("microphone", &ClapEventsManager::microphone)
        .Field("storyteller", &ClapEventsManager::storyteller)
        .Field("clapListener", &ClapEventsManager::clapListener)
        .Field("clapCountToCompleteScene", &ClapEventsManager::clapCountToCompleteScene)
        .Field("timerBeforeCallback", &ClapEventsManager::timerBeforeCallback)
        .Field("callbackOnClapCountAchieved", &ClapEventsManager::callbackOnClapCountAchieved)
        .Field("firstTimeClapSceneAction", &ClapEventsManager::firstTimeClapSceneAction)
        .Operation("SubscribeClapEvent", &ClapEventsManager::SubscribeClapEvent)
        .Operation("FirstTimeClapSceneCallback",
                   static_cast<void (ClapEventsManager::*)()>(&ClapEventsManager::FirstTimeClapSceneCallback))
        .Operation("FirstTimeClapSceneCallback",
                   static_cast<void (ClapEventsManager::*)(float)>(&ClapEventsManager::FirstTimeClapSceneCallback));
}

}  // namespace Corvane::Brambleton
