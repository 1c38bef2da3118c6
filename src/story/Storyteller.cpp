/*
 * Runs a scene's narration and its exit through routines, with authored hooks choosing the
 * moments. Awake fills clips in step with audioEvents, so one index serves both lists;
 * PlayNextVoiceOver walks that index while FireTimedEvents counts each clip's time beside it.
 * Leaving the scene goes through RequestScene, which keeps a single change running and shares the
 * destination and the loading mark with LoadAsyncScene. Awake must have run before a clip can
 * play.
 */
#include "story/Storyteller.h"

#include "engine/animation/Animator.h"
#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/SceneManager.h"
#include "engine/time/Time.h"
#include "gaze/LookTriggeredHighlight.h"
#include "localization/LocalizationSystem.h"
#include "story/SceneFade.h"

namespace Corvane::Brambleton {

void Storyteller::SetButton(LookTriggeredHighlight* button, bool active) {
    if (button != nullptr) button->GetSceneObject().SetActive(active);
}

void Storyteller::Awake() {
    SetButton(prevNavigationButton.Get(), false);
    SetButton(nextNavigationButton.Get(), false);
    clips.clear();
    // A clip that is not found still takes its place in the list; otherwise the later clips would
    // shift against audioEvents.
    for (const AudioEvent& entry : audioEvents) clips.emplace_back(FindClip(entry.clipName));
    for (const auto& controller : _charactersAnimators) {
        if (engine::Animator* animator = controller.Get()) animator->SetInteger("SceneIndex", thisIndex);
    }
}

void Storyteller::Start() {
    for (std::size_t i = 0; i < onSceneStart.size(); ++i) onSceneStart[i].FireEvent();
}

// Takes the name by value because it is extended here. With the language "en", both "intro" and
// "intro_" give "Audio/intro_en"; without a localization system the path ends at the underscore.
engine::AudioClip* Storyteller::FindClip(std::string clipName) const {
    if (clipName.empty() || clipName.back() != '_') clipName += '_';
    auto* table = Utilities::Localization::LocalizationSystem::Instance();
    clipName += table != nullptr ? table->Language() : std::string();
    // The language comes from stored settings; the store refuses a path it makes unsafe.
    return engine::Resources::Load<engine::AudioClip>(clipPath + clipName);
}

void Storyteller::PlayNextVoiceOver() {
    // Calls past the last entry do nothing, so an end hook may ask for the next entry even on the
    // last one.
    if (voiceOverIndex < 0 || static_cast<std::size_t>(voiceOverIndex) >= audioEvents.size()) return;
    const auto index = static_cast<std::size_t>(voiceOverIndex);
    engine::AudioClip* clip = index < clips.size() ? clips[index].Get() : nullptr;
    AudioEvent& entry = audioEvents[index];
    // The index stays put on this path, so a later call meets the same entry and logs again.
    if (clip == nullptr) {
        engine::Log::Error("Storyteller: voice-over entry '" + entry.clipName +
                       "' has no clip in the resource store; the narration stops at it. Add the clip " + clipPath +
                       entry.clipName + "_<language> for every language",
                   this);
        return;
    }
    if (engine::AudioSource* source = audioSource.Get()) source->PlayOneShot(clip, 1.0f);
    // The routine keeps pointers into audioEvents, so that list must not grow or shrink while a
    // clip is being timed.
    StartRoutine(FireTimedEvents(&entry.onClipTime, &entry.onClipEnd, clip->Length()));
    entry.onClipStart.Invoke();
    // Moves on after the start hook, which therefore still sees this entry's index, and before the
    // end hook, which can start the following entry.
    ++voiceOverIndex;
}

void Storyteller::PlayNextVoiceOverAfter(float delay) {
    // The entry is chosen when the delay ends, not now: two pending calls play two successive
    // entries.
    StartRoutine(FireEventAfterDelay(engine::Bind(this, &Storyteller::PlayNextVoiceOver), delay));
}

void Storyteller::EnableNavigationButtons() { EnableNavigationButtons(defaultNavigationTimerActivate); }

void Storyteller::EnableNavigationButtons(float delay) {
    SetButton(prevNavigationButton.Get(), hasPreviousScene);
    SetButton(nextNavigationButton.Get(), hasNextScene);
    // The lambda owns copies of the references and flags, so it acts on the values of this call
    // and tests each button again when the delay is over.
    engine::Ref<LookTriggeredHighlight> prev = prevNavigationButton;
    engine::Ref<LookTriggeredHighlight> next = nextNavigationButton;
    const bool hasPrev = hasPreviousScene;
    const bool hasNext = hasNextScene;
    StartRoutine(FireEventAfterDelay(
        [prev, next, hasPrev, hasNext] {
            if (LookTriggeredHighlight* p = prev.Get()) p->isHighlightEnabled = hasPrev;
            if (LookTriggeredHighlight* n = next.Get()) n->isHighlightEnabled = hasNext;
        },
        delay));
}

void Storyteller::StartAnimationOnAllCharacters(const std::string& animation) {
    for (const auto& controller : _charactersAnimators) {
        if (engine::Animator* animator = controller.Get()) animator->SetTrigger(animation);
    }
}

void Storyteller::FadeToNextScene() {
    if (hasNextScene) RequestScene(nextSceneName);
}

void Storyteller::FadeToPreviousScene() {
    if (hasPreviousScene) RequestScene(prevSceneName);
}

void Storyteller::RequestScene(const std::string& sceneToLoad) {
    // A button without fireOnce activates every frame it is looked at: restarting the fade each
    // time would hold the screen where it is, so the change under way keeps its fade.
    if (sceneChange.IsRunning()) {
        // The latest request wins until loading starts: next followed by previous during the fade
        // leads to the previous scene.
        if (!sceneChangeLoading) sceneChangeTarget = sceneToLoad;
        return;
    }
    sceneChange = StartRoutine(LoadAsyncScene(sceneToLoad));
}

engine::Routine Storyteller::LoadAsyncScene(std::string sceneToLoad) {
    sceneChangeTarget = std::move(sceneToLoad);
    // Both marks may still be set from an earlier change; a stale covered mark would skip the
    // fade.
    sceneChangeLoading = false;
    sceneCovered = false;
    bool first = true;
    // Only a fade to black that ran to its end covers the screen. The fade can be stopped under
    // us (another fade, SetAlphaTo), and a routine waiting on a stopped routine resumes as if it
    // had ended, so completion is told by the fade's callback; loading without it would cut.
    while (!sceneCovered) {
        SceneFade* fader = sceneFader.Get();
        // Without a fader there is nothing to wait for, and the scene loads uncovered.
        if (fader == nullptr) break;
        // After an interruption, a fade someone else started runs to its end before ours starts
        // again (stopping it would lose its callback); the first fade takes over at once.
        if (engine::RoutineHandle other = fader->RunningFade(); !first && other.IsRunning()) {
            co_await other;
            continue;
        }
        first = false;
        engine::RoutineHandle fade = fader->FadeToBlack(engine::Bind(this, &Storyteller::NoteCovered));
        if (sceneCovered) break;  // a fade of no length completes inside the call
        if (fade.IsRunning()) {
            co_await fade;
        } else {
            // A fade that neither covered the screen nor runs would make this loop spin within one
            // frame; the wait lets the frame finish before the next try.
            co_await engine::NextFrame();
        }
    }
    // From here on RequestScene leaves the target alone, so the name handed to the scene manager
    // stays as it is.
    sceneChangeLoading = true;
    if (engine::SceneManager* scenes = engine::SceneManager::Current()) {
        co_await scenes->LoadSceneAsync(sceneChangeTarget, engine::LoadSceneMode::Single);
    }
}

// Counts game time from the start of the clip, not the playback position. With a length of 3, a
// time of 1 and frames of 0.5, the timed hook fires at 1.5, the first value above 1, and the end
// hook at 3.5.
engine::Routine Storyteller::FireTimedEvents(TimeEvent* onClipTime, engine::EventHook<>* onClipEnd, float clipLength) {
    float timer = 0;
    while (true) {
        // The end is tested first, so a time equal to the clip's length or beyond it does not
        // fire.
        if (timer > clipLength) {
            onClipEnd->Invoke();
            co_return;
        }
        if (timer > onClipTime->time && !onClipTime->actionCalled) onClipTime->FireEvent();
        co_await engine::EndOfFrame();
        timer += engine::Time::DeltaTime();
    }
}

engine::Routine Storyteller::FireEventAfterDelay(engine::Callback<> callback, float timer) {
    co_await engine::Seconds(timer);
    if (callback) callback();
}

REGISTER_COMPONENT(Storyteller, "Corvane.Brambleton.Storyteller") {
    type.Doc("Drives a story scene: plays its voice-over entries in order with their hooks, shows the navigation buttons and fades to the next or previous scene.")
        .Field("audioSource", &Storyteller::audioSource)
        .Field("prevNavigationButton", &Storyteller::prevNavigationButton)
        .Field("nextNavigationButton", &Storyteller::nextNavigationButton)
        .Field("sceneFader", &Storyteller::sceneFader)
        .Field("_charactersAnimators", &Storyteller::_charactersAnimators)
        .Field("defaultNavigationTimerActivate", &Storyteller::defaultNavigationTimerActivate)
        .Field("hasPreviousScene", &Storyteller::hasPreviousScene)
        .Field("prevSceneName", &Storyteller::prevSceneName)
        .Refers("scene", "hasPreviousScene")
        .Field("hasNextScene", &Storyteller::hasNextScene)
        .Field("nextSceneName", &Storyteller::nextSceneName)
        .Refers("scene", "hasNextScene")
        .Field("thisIndex", &Storyteller::thisIndex)
        .Field("audioEvents", &Storyteller::audioEvents)
        .Field("onSceneStart", &Storyteller::onSceneStart)
        .Operation("PlayNextVoiceOver", &Storyteller::PlayNextVoiceOver)
        .Operation("PlayNextVoiceOver", &Storyteller::PlayNextVoiceOverAfter)
        .Operation("EnableNavigationButtons", static_cast<void (Storyteller::*)()>(&Storyteller::EnableNavigationButtons))
        .Operation("EnableNavigationButtons",
                   static_cast<void (Storyteller::*)(float)>(&Storyteller::EnableNavigationButtons))
        .Operation("StartAnimationOnAllCharacters", &Storyteller::StartAnimationOnAllCharacters)
        .Operation("FadeToNextScene", &Storyteller::FadeToNextScene)
        .Operation("FadeToPreviousScene", &Storyteller::FadeToPreviousScene);
}

}  // namespace Corvane::Brambleton
