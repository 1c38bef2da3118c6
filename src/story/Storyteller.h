#pragma once
// Drives one story scene: resolves its voice-over clips in the current language,
// fires the scene-start events, plays the clips in order with their start, timed
// and end hooks, shows the navigation buttons, and moves to another scene behind a
// fade to black. What happens when is authored in the scene's hooks.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"
#include "story/StoryEvents.h"

namespace engine {
class AudioClip;
class AudioSource;
class Animator;
}  // namespace engine

namespace Corvane::Brambleton {

class LookTriggeredHighlight;
class SceneFade;

class Storyteller : public engine::Component {
    REFLECTED_TYPE(Storyteller);

public:
    // Plays the entry at the current index, then moves the index on.
    void PlayNextVoiceOver();
    // The same after `delay` seconds of game time.
    void PlayNextVoiceOverAfter(float delay);
    void EnableNavigationButtons();
    // Shows the navigation buttons that lead somewhere now, and lets gaze activate them after `delay`.
    void EnableNavigationButtons(float delay);
    // Sets a trigger on every character's animation controller.
    void StartAnimationOnAllCharacters(const std::string& animation);
    void FadeToNextScene();
    void FadeToPreviousScene();
    // The voice-over clip of an entry in the current language; null when the store has none.
    engine::AudioClip* FindClip(std::string clipName) const;

    int VoiceOverIndex() const { return voiceOverIndex; }
    const std::vector<engine::Ref<engine::AudioClip>>& Clips() const { return clips; }

    void Awake() override;
    void Start() override;

private:
    // Moves to `sceneToLoad` behind a fade to black, unless a move is already under way, which
    // then leads there instead.
    void RequestScene(const std::string& sceneToLoad);
    engine::Routine LoadAsyncScene(std::string sceneToLoad);
    void NoteCovered() { sceneCovered = true; }
    engine::Routine FireTimedEvents(TimeEvent* onClipTime, engine::EventHook<>* onClipEnd, float clipLength);
    engine::Routine FireEventAfterDelay(engine::Callback<> callback, float timer);
    void SetButton(LookTriggeredHighlight* button, bool active);

    engine::Ref<engine::AudioSource> audioSource;
    engine::Ref<LookTriggeredHighlight> prevNavigationButton;
    engine::Ref<LookTriggeredHighlight> nextNavigationButton;
    engine::Ref<SceneFade> sceneFader;
    std::vector<engine::Ref<engine::Animator>> _charactersAnimators;
    float defaultNavigationTimerActivate = 4.5f;
    bool hasPreviousScene = true;
    std::string prevSceneName;
    bool hasNextScene = true;
    std::string nextSceneName;
    int thisIndex = 0;
    std::vector<AudioEvent> audioEvents;
    std::vector<StoryEvent> onSceneStart;
    int voiceOverIndex = 0;
    std::string clipPath = "Audio/";
    std::vector<engine::Ref<engine::AudioClip>> clips;
    // The scene change under way: where it leads (the latest request), whether its fade to black
    // has completed, and whether the load has been asked for (after that the destination stays).
    engine::RoutineHandle sceneChange;
    std::string sceneChangeTarget;
    bool sceneCovered = false;
    bool sceneChangeLoading = false;
};

}  // namespace Corvane::Brambleton
