/*
 * Runs the main menu as routines over scene references that may be unset. Start settles the
 * language, connects the buttons and then opens the first popup, schedules the language set-up or
 * shows the warning, depending on device and settings. A language change reaches SetUILanguage,
 * which swaps the art, hides the menu and starts the title animation that brings it back. Popups,
 * credits, language overlay and story start share FadeCanvas, and what follows each fade settles
 * the final state. The title steps share the flag tweenEnded, and languageSubscriptions counts
 * what OnDestroy has to undo.
 */
#include "shell/MainMenu.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ResourceStore.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/time/Time.h"
#include "engine/ui/Canvas.h"
#include "gaze/GyroCamera.h"
#include "localization/LocalizationSystem.h"
#include "localization/StartLanguage.h"
#include "shell/XRManager.h"
#include "toolkit/tweens/TweenAlpha.h"
#include "toolkit/tweens/TweenPosition.h"
#include "toolkit/tweens/TweenScale.h"

namespace Corvane::Brambleton {
namespace {

using Utilities::Localization::LocalizationSystem;
using Utilities::Tweens::Tween;
using Utilities::Tweens::TweenAlpha;
using Utilities::Tweens::TweenPosition;
using Utilities::Tweens::TweenScale;

// The popup panel's fade when the story starts; fixed, unlike the popups' own fade time.
constexpr float kLoadingFadeTime = 0.6f;
// The pause between the steps of the title animation.
constexpr float kTitleStepPause = 0.15f;

// This and the following setters accept null, so a reference left unset in the scene drops one
// visual step instead of stopping the menu.
void SetObjectActive(const engine::Component* component, bool active) {
    if (component != nullptr) component->GetSceneObject().SetActive(active);
}
void SetObjectActive(engine::SceneObject* object, bool active) {
    if (object != nullptr) object->SetActive(active);
}
// An object under an inactive parent counts as not active, even when its own switch is on.
bool IsActiveInScene(const engine::SceneObject* object) { return object != nullptr && object->ActiveInHierarchy(); }
engine::SceneObject* ObjectOf(const engine::Component* component) {
    return component != nullptr ? &component->GetSceneObject() : nullptr;
}
void SetAlpha(engine::PanelGroup* group, float alpha) {
    if (group != nullptr) group->SetAlpha(alpha);
}
void SetSprite(engine::Image* image, engine::Sprite* sprite) {
    if (image != nullptr) image->SetSprite(sprite);
}
void SetColor(engine::Image* image, engine::Color color) {
    if (image != nullptr) image->SetColor(color);
}
// The colour is read and written back so that only its alpha changes and the tint from the
// language's art survives.
void SetColorAlpha(engine::Image* image, float alpha) {
    if (image == nullptr) return;
    engine::Color color = image->Color();
    color.a = alpha;
    image->SetColor(color);
}
void SetLocalPosition(engine::Image* image, engine::Vector3 position) {
    if (image != nullptr) image->GetTransform().SetLocalPosition(position);
}
void SetLocalScale(engine::Image* image, engine::Vector3 scale) {
    if (image != nullptr) image->GetTransform().SetLocalScale(scale);
}
// Compares exactly, so "italian" does not match a column named "Italian".
bool Knows(LocalizationSystem& table, const std::string& language) {
    const std::vector<std::string>& known = table.KnownLanguages();
    return std::find(known.begin(), known.end(), language) != known.end();
}

}  // namespace

void MainMenu::Awake() {
    // TitleAnimation plays the voice clip through this source; the music itself comes from
    // menuBGM.
    bgmSource = GetComponent<engine::AudioSource>();
    // Looked up here so that the HideMainMenu call in Start can already make the slider
    // transparent. Without a panel group the slider is neither hidden nor faded in.
    if (engine::Slider* slider = VRSlider.Get()) VRSliderCanvasGroup = slider->GetComponent<engine::PanelGroup>();
}

void MainMenu::Start() {
    if (LocalizationSystem* table = LocalizationSystem::Instance()) {
        // A stored name the table lacks would leave the menu without title art or play button.
        if (engine::Settings::HasKey(isLanguagePickedPrefKey)) {
            const std::string stored = engine::Settings::GetString(isLanguagePickedPrefKey);
            if (!Knows(*table, stored)) {
                engine::Log::Warning("MainMenu: the stored language '" + stored +
                                         "' is not in the language table; the menu chooses the device's language "
                                         "(or Italian) instead and stores that",
                                     this);
                // With the key gone, SetDefaultLanguage cannot pick up the unknown name later and
                // hand it to the table.
                engine::Settings::DeleteKey(isLanguagePickedPrefKey);
            }
        }
        Utilities::Localization::ApplyStartUpLanguage(*table);
    }

    if (SafetyPopup* gate = safetyPopup.Get()) {
        // Removing before adding leaves one handler, so a repeated set-up cannot make one gesture
        // or click act twice. The buttons and the slider below are connected the same way.
        gate->onDoubleFingerSwipeDown.RemoveAllListeners();
        gate->onDoubleFingerSwipeDown.AddListener(engine::Bind(this, &MainMenu::OpenOldAppInStore));
    }
    if (engine::Button* button = warningCanvasButton.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(engine::Bind(this, &MainMenu::OnWarningCanvasClicked));
    }
    if (engine::Button* button = openLinkButton.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(engine::Bind(this, &MainMenu::OldButtonBehavior));
    }

    // The editor is let through as well, so the menu can be worked on without a gyroscope.
    if (engine::Device::SupportsGyroscope() || engine::Device::IsEditor()) {
        SetupButtons();
        // Everything the title animation brings in must be out of sight by now, because that
        // animation starts only after the language has been set.
        HideMainMenu();
        if (engine::Settings::GetInt(isFirstOpeningPrefKey, 0) != 0) {
            // From the second opening on, the language set-up, and with it the title animation,
            // begins half a second later. On the first opening popup 1 comes instead;
            // SetDefaultLanguage is also a registered operation, so it can be called from outside.
            StartRoutine(DoAfterDelay(0.5f, engine::Bind(this, &MainMenu::SetDefaultLanguage)));
        } else {
            // Written as the popup opens, not when it is dismissed.
            engine::Settings::SetInt(isFirstOpeningPrefKey, 1);
            ShowPopup_1(true);
        }
    } else {
        // SetupButtons is not run on this path, so the play button gets no handler here. The
        // warning's button and the link button were already connected above.
        HideMainMenu();
        ShowWarningPanel();
    }
}

void MainMenu::OnDestroy() {
    // IsInstanceCreated is asked first, so that tearing the menu down does not ask Instance for a
    // table that was never made.
    if (languageSubscriptions == 0 || !LocalizationSystem::IsInstanceCreated()) return;
    if (LocalizationSystem* table = LocalizationSystem::Instance()) {
        // Every subscription goes: a table that outlives the menu must never call it again.
        for (; languageSubscriptions > 0; --languageSubscriptions)
            table->LanguageChanged -= engine::Bind(this, &MainMenu::LanguageChangeCallback);
    }
}

void MainMenu::OnWarningCanvasClicked() {
    // The warning goes at once, without a fade, while the safety popup fades in in its place.
    SetObjectActive(warningCanvas.Get(), false);
    ShowSafetyPopup(true);
}

void MainMenu::SetupButtons() {
    if (engine::Button* button = creditsButton.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(engine::Bind(this, &MainMenu::OnCreditsClicked));
    }
    if (engine::Slider* slider = VRSlider.Get()) {
        slider->onValueChanged.RemoveAllListeners();
        slider->onValueChanged.AddListener(engine::Bind<float>(this, &MainMenu::OnSliderValueChange));
        // The slider limits a stored value out of its range and tells its listeners when it moved.
        const int stored = engine::Settings::GetInt(sliderVRPrefKey, 1);
        // The listener is already connected, so a change made here also runs OnSliderValueChange,
        // which sets the matching art and label and stores the value.
        slider->SetValue(static_cast<float>(stored));
        const int shown = static_cast<int>(std::floor(slider->Value()));
        // On a slider from 0 to 1, a stored 5 shows as 1. If the slider already stood at 1, no
        // listener is told, and only this comparison of 1 with 5 brings the setting back in range.
        if (shown != stored && engine::Settings::HasKey(sliderVRPrefKey)) {
            // Limited without a change the slider would tell: the stored value follows what shows.
            engine::Log::Warning("MainMenu: the stored VR slider value " + std::to_string(stored) +
                                     " is outside the slider's range; it is stored as " + std::to_string(shown),
                                 this);
            engine::Settings::SetInt(sliderVRPrefKey, shown);
        }
    }
    if (engine::Button* button = startButton.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(engine::Bind(this, &MainMenu::OnStartClicked));
    }
    if (engine::Button* button = popup_3Button.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(engine::Bind(this, &MainMenu::OnPopup3PlayClicked));
    }
    if (engine::Button* button = popup_2Button.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(engine::Bind(this, &MainMenu::StartScene));
    }
    if (engine::Button* button = changeLanguageButton.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener(engine::Bind(this, &MainMenu::OnLanguageClicked));
    }
}

void MainMenu::OnPopup3PlayClicked() {
    const engine::Slider* slider = VRSlider.Get();
    // Popup 2 comes in between only when VR is on. Its button runs StartScene, so both ways end in
    // the same place.
    if (slider != nullptr && slider->Value() > 0) {
        ShowPopup_2(true);
    } else {
        StartScene();
    }
}

void MainMenu::ShowWarningPanel() {
    if (engine::Button* button = changeLanguageButton.Get()) button->onClick.RemoveAllListeners();
    if (engine::Button* button = creditsButton.Get()) button->onClick.RemoveAllListeners();
    SetObjectActive(warningCanvas.Get(), true);
    StartRoutine(FadeCanvas(warningMessageTransitionTime, true, warningCanvas, nullptr));
    // Start has just made this group transparent through HideMainMenu, and this path starts no
    // title animation that would fade it in again.
    SetAlpha(oldButtonCanvas.Get(), 1);
}

void MainMenu::OnSliderValueChange(float sliderVal) {
    const bool on = sliderVal > 0;
    // The look depends on the value being above 0, the same test that StartScene and
    // OnPopup3PlayClicked use to decide on VR.
    SetSprite(sliderButtonContentImage.Get(), on ? sliderOnSprite.Get() : sliderOffSprite.Get());
    SetColor(sliderBarImage.Get(), on ? sliderBarOnColor : sliderBarOffColor);
    SetColor(sliderButtonImage.Get(), on ? sliderButtonOnColor : sliderButtonOffColor);
    UpdateVrLabel(on);
    // Stored as a whole number because SetupButtons reads it back as one: a slider at 1 stores 1,
    // at 0 it stores 0.
    engine::Settings::SetInt(sliderVRPrefKey, static_cast<int>(std::floor(sliderVal)));
}

// The popups share one panel, so naming one switches the others off. Hiding goes through here too
// and passes the same number, which keeps that popup's content in place while the panel fades out.
void MainMenu::ShowPopup(int number, bool show) {
    engine::PanelGroup* panel = popup_CanvasGroup.Get();
    SetObjectActive(panel, true);
    // Holds only until FadeCanvas writes its own starting alpha, which is 1 when hiding.
    SetAlpha(panel, 0);
    SetObjectActive(popup_1.Get(), number == 1);
    SetObjectActive(popup_2.Get(), number == 2);
    SetObjectActive(popup_3.Get(), number == 3);
    const bool gate = number == kSafetyGate;
    if (SafetyPopup* safety = safetyPopup.Get()) {
        // Disarmed before the fade in either direction; the completion below arms it again only
        // when showing.
        if (gate) safety->RecordingSwipes = false;
        SetObjectActive(safety, gate);
    }
    if (panel != nullptr) panel->SetInteractable(true);
    // The flags are captured by value because this call has returned by the time the fade ends.
    // The panel and the safety popup are fetched again from their references, as they may be gone
    // by then.
    StartRoutine(FadeCanvas(popupFadeTimer, show, popup_CanvasGroup, [this, show, gate] {
        engine::PanelGroup* group = popup_CanvasGroup.Get();
        if (group != nullptr) group->SetInteractable(show);
        SetObjectActive(group, show);
        // Armed only once fully shown, so a swipe made while it fades in does not count.
        SafetyPopup* safety = safetyPopup.Get();
        if (gate && safety != nullptr) safety->RecordingSwipes = show;
    }));
}

void MainMenu::ShowCredits(bool show) {
    engine::PanelGroup* panel = creditsCanvas.Get();
    SetObjectActive(panel, true);
    // Uses the value the fade itself starts from, so the panel does not jump when the routine
    // takes over.
    SetAlpha(panel, show ? 0.0f : 1.0f);
    if (panel != nullptr) panel->SetInteractable(true);
    StartRoutine(FadeCanvas(creditsCanvasFadeTimer, show, creditsCanvas, [this, show] {
        engine::PanelGroup* group = creditsCanvas.Get();
        if (group == nullptr) return;
        group->SetInteractable(show);
        SetObjectActive(group, show);
        // FadeCanvas stops one step short of its end value, so the exact 1 or 0 is written here.
        group->SetAlpha(show ? 1.0f : 0.0f);
    }));
}

void MainMenu::OffScreenClick() {
    const engine::PanelGroup* overlay = languageOverlay.Get();
    // One click closes one layer, and the order of these tests decides which: popup 2, the
    // language overlay, popup 3, then the safety popup. Popup 1 is not tested, so a click outside
    // does not dismiss it.
    if (IsActiveInScene(popup_2.Get())) {
        ShowPopup_2(false);
    } else if (overlay != nullptr && overlay->Alpha() > 0) {
        ToggleChangeLanguageMenu();
    } else if (IsActiveInScene(popup_3.Get())) {
        ShowPopup_3(false);
    } else if (IsActiveInScene(ObjectOf(safetyPopup.Get()))) {
        ShowSafetyPopup(false);
    }
}

void MainMenu::OldButtonBehavior() {
    // The slide animations give the button back when they end; the menu never does.
    if (engine::Button* button = openLinkButton.Get()) button->SetInteractable(false);
    engine::Animator* animator = oldButtonAnimator.Get();
    // The first press slides the button open; the next one slides it shut and brings up the safety
    // popup, whose swipe leads to the store. The flag changes at once, without waiting for the
    // animation.
    if (isOldButtonOpen) {
        isOldButtonOpen = false;
        if (animator != nullptr) animator->SetTrigger(closeOldAppButtonAnimationKey);
        ShowSafetyPopup(true);
    } else {
        isOldButtonOpen = true;
        if (animator != nullptr) animator->SetTrigger(openOldAppButtonAnimationKey);
    }
}

void MainMenu::OpenOldAppInStore() {
    // Runs on the safety popup's two-finger swipe. Hiding the popup also stops it from recording
    // swipes, so the gesture is not taken a second time during the fade.
    ShowSafetyPopup(false);
    engine::Device::OpenURL(OldAppGPGLinkValue);
}

void MainMenu::StartScene() {
    const engine::Slider* slider = VRSlider.Get();
    // A missing slider means no VR, as it does in OnStoryLoadingComplete, which reads the slider
    // again to switch XR to match the chosen scene.
    const bool vr = slider != nullptr && slider->Value() > 0;
    StartRoutine(LoadAsyncScene(vr ? sceneToLoadVR : sceneToLoadNoVR, engine::Bind(this, &MainMenu::OnStoryLoadingComplete)));
}

void MainMenu::OnStoryLoadingComplete() {
    const engine::Slider* slider = VRSlider.Get();
    XRManager::Instance()->SetXREnabled(slider != nullptr && slider->Value() > 0);
    engine::Input::Gyro().SetEnabled(true);
    // The story's camera takes its heading anew from the phone as it is held now.
    GyroCamera::gyroInitialized = false;
}

// The name and callback are taken by value because the routine goes on after its caller has
// returned; a reference could dangle after the first wait.
engine::Routine MainMenu::LoadAsyncScene(std::string sceneToLoad, engine::Callback<> onLoadingComplete) {
    if (engine::PanelGroup* panel = popup_CanvasGroup.Get()) panel->SetBlocksRaycasts(false);
    co_await FadeCanvas(kLoadingFadeTime, false, popup_CanvasGroup, [this] { SetObjectActive(popup_CanvasGroup.Get(), false); });
    // Despite its name, the callback runs before the scene is loaded, between the two fades, so XR
    // and the gyroscope are set up by the time the story's scene starts.
    if (onLoadingComplete) onLoadingComplete();
    co_await FadeCanvas(kLoadingFadeTime, true, fadeImageCanvas, nullptr);
    // Waits for the fade image to come up first, so that it covers the menu's disappearance.
    if (engine::Canvas* canvas = GetComponent<engine::Canvas>()) canvas->SetEnabled(false);
    engine::SceneManager* scenes = engine::SceneManager::Current();
    if (scenes == nullptr) co_return;
    // Single mode replaces the menu's own scene, so no step that needs the menu may follow this
    // load.
    co_await scenes->LoadSceneAsync(sceneToLoad, engine::LoadSceneMode::Single);
}

// Takes the panel as a reference object and resolves it again after each wait, since it may be
// destroyed in between. The timing and the completion go on without it.
engine::Routine MainMenu::FadeCanvas(float fadeTimer, bool fadeIn, engine::Ref<engine::PanelGroup> canvas,
                                     engine::Callback<> onComplete) {
    if (engine::PanelGroup* group = canvas.Get()) {
        group->SetAlpha(fadeIn ? 0.0f : 1.0f);
        // The panel catches clicks during the whole fade, also while fading out, so nothing behind
        // it can be pressed. Afterwards only a shown panel keeps blocking.
        group->SetBlocksRaycasts(true);
    }
    float timer = 0;
    // A fade time of 0 or less skips the loop, which also rules out a division by zero. The alpha
    // then stays at its starting value and the completion still runs.
    while (timer < fadeTimer) {
        // The step taken before the wait is the one written after it, so the end value itself
        // is never written: the completion sets it where it must be exact.
        const float t = engine::Clamp01(timer / fadeTimer);
        co_await engine::EndOfFrame();
        // With a fade time of 1 and frames of 0.25, the values of t written are 0, 0.25, 0.5 and
        // 0.75. A fade in thus ends at alpha 0.75 and a fade out at 0.25.
        if (engine::PanelGroup* group = canvas.Get()) group->SetAlpha(fadeIn ? t : 1 - t);
        timer += engine::Time::DeltaTime();
    }
    if (engine::PanelGroup* group = canvas.Get()) group->SetBlocksRaycasts(fadeIn);
    if (onComplete) onComplete();
}

engine::Routine MainMenu::DoAfterDelay(float delay, engine::Callback<> action) {
    co_await engine::Seconds(delay);
    if (action) action();
}

// ---- Language, title art and title animation.

void MainMenu::SetDefaultLanguage() {
    LocalizationSystem* table = LocalizationSystem::Instance();
    if (table == nullptr) return;
    // A second call subscribes again, and every change then re-skins the menu twice.
    table->LanguageChanged += engine::Bind(this, &MainMenu::LanguageChangeCallback);
    // Counted so that OnDestroy can remove as many subscriptions as were made.
    ++languageSubscriptions;
    if (engine::Settings::HasKey(isLanguagePickedPrefKey)) {
        // The subscription above has to come first: this notification is what leads through
        // LanguageChangeCallback to the title art and the animation.
        table->SetLanguageAndNotify(engine::Settings::GetString(isLanguagePickedPrefKey));
        return;
    }
    const std::string system = engine::Device::SystemLanguageName();
    // Without a stored pick, the device's language is used if the table has it, otherwise the
    // fallback. Unlike SetLanguage, this call does not store the choice.
    table->SetLanguageAndNotify(Knows(*table, system) ? system : Utilities::Localization::kFallbackLanguage);
}

void MainMenu::LanguageChangeCallback() {
    // The event carries no language, so the new one is read from the table.
    if (LocalizationSystem* table = LocalizationSystem::Instance()) SetUILanguage(table->Language());
}

void MainMenu::SetUILanguage(const std::string& newLanguage) {
    engine::Ref<LocalizedMenuAssetFile> found;
    for (const engine::Ref<LocalizedMenuAssetFile>& candidate : localizedLanguagesAssets) {
        // Empty entries in the authored list are skipped, and the first asset with a matching name
        // wins.
        if (candidate.Get() != nullptr && candidate->Language() == newLanguage) {
            found = candidate;
            break;
        }
    }
    const LocalizedMenuAssetFile* asset = found.Get();
    // Tested before anything is changed, so a language without art leaves the menu looking as it
    // did.
    if (asset == nullptr) {
        engine::Log::Error("Language: " + newLanguage + " couldn't be found", this);
        return;
    }
    SetSprite(title_1.Get(), asset->Title_1());
    SetSprite(title_2.Get(), asset->Title_2());
    // Titles 3 and 4 grow in place, so their positions are applied now. Those of titles 1 and 2
    // are the end points of the slides in TitleAnimation and are left to it.
    SetLocalPosition(title_3.Get(), {asset->Title_3Pos().x, asset->Title_3Pos().y, 0});
    SetLocalPosition(title_4.Get(), {asset->Title_4Pos().x, asset->Title_4Pos().y, 0});
    SetColor(languageButtonImage.Get(), asset->LanguageButtonColor());
    SetSprite(languageButtonContent.Get(), asset->LanguageContentSprite());
    SetSprite(playButtonContent.Get(), asset->PlayButtonSprite());
    SetSprite(popupPlayButtonImage.Get(), asset->PopupPlayButtonSprite());
    // Comes after the new art is set and before the animation, which starts from the hidden state
    // made here.
    HideMainMenu();
    // A running animation is left to run; the handle follows the newer one.
    engine::RoutineHandle handle = StartRoutine(TitleAnimation(found));
    // If the routine ended inside StartRoutine, it has already reset titleAnimation. Storing its
    // handle now would bring the finished one back.
    titleAnimation = handle.IsRunning() ? handle : engine::RoutineHandle{};
}

void MainMenu::HideMainMenu() {
    // TitleAnimation names only end values for its slides and fades, so the positions and alphas
    // set here are where they begin. A part added to the animation needs its hidden state here
    // too.
    SetLocalPosition(title_1.Get(), title_1StartingPos);
    SetLocalPosition(title_2.Get(), title_2StartingPos);
    SetLocalScale(title_3.Get(), engine::Vector3::Zero);
    SetLocalScale(title_4.Get(), engine::Vector3::Zero);
    SetAlpha(oldButtonCanvas.Get(), 0);
    SetAlpha(VRSliderCanvasGroup.Get(), 0);
    SetColorAlpha(playButtonContent.Get(), 0);
    SetColorAlpha(playButtonImage.Get(), 0);
}

engine::AudioClip* MainMenu::FindClip(std::string clipName) const {
    // With clipPath "Audio/", the name "Intro" and the language "Italian", the path becomes
    // "Audio/Intro_Italian"; "Intro_" gives the same. The test for empty comes first because
    // back() is undefined on an empty string.
    if (clipName.empty() || clipName.back() != '_') clipName += '_';
    LocalizationSystem* table = LocalizationSystem::Instance();
    if (table == nullptr) return nullptr;
    return engine::Resources::Load<engine::AudioClip>(clipPath + clipName + table->Language());
}

void MainMenu::StartMenuMusic() {
    ::Bgm* music = menuBGM.Get();
    // The title animation runs again after a language change, and music that is already playing
    // must not start over.
    if (music != nullptr && !music->IsPlaying()) music->Play();
}

void MainMenu::UpdateVrLabel(bool on) {
    Utilities::Localization::RichTextUILocalize* label = vrTextLocalization.Get();
    if (label == nullptr) return;
    // The key is set first, so that the forced refresh shows the text for the new state.
    label->SetKey(on ? VRTextLocalizationOnKey : VRTextLocalizationOffKey);
    label->ForceLocalization();
}

engine::Routine MainMenu::WaitForTween(bool hasTween) {
    // A missing title image has no tween that could ever end; the animation goes on without it.
    if (!hasTween) co_return;
    // Waits on the flag shared by all steps, so one tween per step must report its end through
    // OnTitleTweenFinished.
    co_await engine::Until([this] { return tweenEnded; });
}

engine::Routine MainMenu::TitleAnimation(engine::Ref<LocalizedMenuAssetFile> asset) {
    const engine::Delegate<> ended = engine::Bind(this, &MainMenu::OnTitleTweenFinished);
    const LocalizedMenuAssetFile* art = asset.Get();
    // The positions are copied before the first wait, so the later steps do not need the asset to
    // stay loaded.
    const engine::Vector2 title1Pos = art != nullptr ? art->Title_1Pos() : engine::Vector2::Zero;
    const engine::Vector2 title2Pos = art != nullptr ? art->Title_2Pos() : engine::Vector2::Zero;

    // Cleared before the tween begins, here and in each later step. Otherwise the end of the
    // previous step would still be recorded and the wait would return at once.
    tweenEnded = false;
    TweenPosition* slide = TweenPosition::Begin(ObjectOf(title_1.Get()), title_1TweenDuration,
                                                {title1Pos.x, title1Pos.y, 0}, false);
    if (slide != nullptr) {
        slide->method = Tween::Method::EaseInOut;
        slide->AddOnFinished(ended);
    }
    co_await WaitForTween(slide != nullptr);
    co_await engine::Seconds(kTitleStepPause);

    if (engine::AudioSource* source = bgmSource.Get()) {
        // The clip is looked up at this moment, in the table's current language, and plays while
        // title 2 slides in. A missing clip is skipped without delaying the animation.
        if (engine::AudioClip* clip = FindClip(menuVOClipName)) source->PlayOneShot(clip);
    }
    tweenEnded = false;
    slide = TweenPosition::Begin(ObjectOf(title_2.Get()), title_2TweenDuration, {title2Pos.x, title2Pos.y, 0}, false);
    if (slide != nullptr) {
        slide->method = Tween::Method::EaseInOut;
        slide->AddOnFinished(ended);
    }
    co_await WaitForTween(slide != nullptr);
    co_await engine::Seconds(kTitleStepPause);

    tweenEnded = false;
    // Titles 3 and 4 leave their hidden scale of zero in one jump to 10 and are then tweened to
    // their end scales.
    SetLocalScale(title_3.Get(), {10, 10, 10});
    SetLocalScale(title_4.Get(), {10, 10, 10});
    if (TweenScale* bounce = TweenScale::Begin(ObjectOf(title_3.Get()), title_3TweenDuration,
                                               engine::Vector3(title_3EndScale, title_3EndScale, title_3EndScale))) {
        bounce->method = Tween::Method::BounceIn;
    }
    TweenScale* bounce = TweenScale::Begin(ObjectOf(title_4.Get()), title_4TweenDuration,
                                           engine::Vector3(title_4EndScale, title_4EndScale, title_4EndScale));
    if (bounce != nullptr) {
        bounce->method = Tween::Method::BounceIn;
        // Both titles move together, but only title 4 reports its end. The step therefore lasts as
        // long as title_4TweenDuration, whatever title 3's duration is.
        bounce->AddOnFinished(ended);
    }
    co_await WaitForTween(bounce != nullptr);
    co_await engine::Seconds(kTitleStepPause);

    StartMenuMusic();
    tweenEnded = false;
    // Started as a separate routine and not awaited, so that it runs alongside the play button's
    // tweens below.
    StartRoutine(FadeCanvas(playButtonTweenDuration, true, oldButtonCanvas, nullptr));
    if (TweenAlpha* fade = TweenAlpha::Begin(ObjectOf(playButtonImage.Get()), playButtonTweenDuration, 1.0f)) {
        fade->method = Tween::Method::EaseIn;
    }
    TweenAlpha* contentFade = TweenAlpha::Begin(ObjectOf(playButtonContent.Get()), playButtonTweenDuration, 1.0f);
    if (contentFade != nullptr) {
        contentFade->method = Tween::Method::EaseIn;
        // Of the fades begun in this step, only this one ends the wait. They are all given the
        // same duration, so it can stand for the rest.
        contentFade->AddOnFinished(ended);
    }
    // The slider's fade keeps whatever easing its tween already has.
    TweenAlpha::Begin(ObjectOf(VRSliderCanvasGroup.Get()), playButtonTweenDuration, 1.0f);
    co_await WaitForTween(contentFade != nullptr);
    co_await engine::Seconds(kTitleStepPause);
    // Dropped by the routine itself at its end, since nothing else resets the handle when the
    // animation is over.
    titleAnimation = {};
}

void MainMenu::ToggleChangeLanguageMenu() {
    // A toggle during a running fade is ignored; two routines would otherwise write the same alpha
    // in opposite directions.
    if (languageOverlayFade) return;
    const engine::PanelGroup* overlay = languageOverlay.Get();
    const bool open = overlay != nullptr && overlay->Alpha() == 0;
    engine::RoutineHandle handle = StartRoutine(OpenLanguageOverlay(open));
    // A handle is kept only while the fade still runs. A finished one stored here would come after
    // the routine's own reset, and later toggles could be ignored.
    languageOverlayFade = handle.IsRunning() ? handle : engine::RoutineHandle{};
}

engine::Routine MainMenu::OpenLanguageOverlay(bool openOverlay) {
    co_await FadeCanvas(overlayOpenTimer, openOverlay, languageOverlay, nullptr);
    if (engine::PanelGroup* overlay = languageOverlay.Get()) {
        // ToggleChangeLanguageMenu opens the overlay only when its alpha is exactly 0. The last
        // value left by a fade out, such as 0.25, would make a closed overlay count as open.
        overlay->SetAlpha(openOverlay ? 1.0f : 0.0f);
        overlay->SetInteractable(openOverlay);
    }
    // Has to be the last step: until the handle is cleared, the toggle refuses to start another
    // fade.
    languageOverlayFade = {};
}

void MainMenu::SetLanguage(const std::string& newLanguage) {
    if (IsChangingLanguage()) return;
    LocalizationSystem* table = LocalizationSystem::Instance();
    // A name the table does not know is no pick at all.
    if (table == nullptr || !Knows(*table, newLanguage)) return;
    table->SetLanguageAndNotify(newLanguage);
    // Stored under the key that Start checks against the table and SetDefaultLanguage reads, so
    // the pick is used at the next opening.
    engine::Settings::SetString(isLanguagePickedPrefKey, newLanguage);
}

REGISTER_COMPONENT(MainMenu, "Corvane.Brambleton.MainMenu") {
    // One field's registered name differs from its member: "OldAppGPGLink" fills
    // OldAppGPGLinkValue. Each Refers belongs to the field before it, so the pairs must be moved
    // together.
    type.Doc("Runs the menu: popups, VR slider, safety gate, credits, language and title art, and the story's start.")
        .Field("startButton", &MainMenu::startButton)
        .Field("changeLanguageButton", &MainMenu::changeLanguageButton)
        .Field("popup_2Button", &MainMenu::popup_2Button)
        .Field("popup_3Button", &MainMenu::popup_3Button)
        .Field("openLinkButton", &MainMenu::openLinkButton)
        .Field("creditsButton", &MainMenu::creditsButton)
        .Field("warningCanvasButton", &MainMenu::warningCanvasButton)
        .Field("safetyPopup", &MainMenu::safetyPopup)
        .Field("VRSlider", &MainMenu::VRSlider)
        .Field("warningCanvas", &MainMenu::warningCanvas)
        .Field("languageOverlay", &MainMenu::languageOverlay)
        .Field("creditsCanvas", &MainMenu::creditsCanvas)
        .Field("oldButtonCanvas", &MainMenu::oldButtonCanvas)
        .Field("playButtonImage", &MainMenu::playButtonImage)
        .Field("popup_CanvasGroup", &MainMenu::popup_CanvasGroup)
        .Field("popup_1", &MainMenu::popup_1)
        .Field("popup_2", &MainMenu::popup_2)
        .Field("popup_3", &MainMenu::popup_3)
        .Field("oldButtonAnimator", &MainMenu::oldButtonAnimator)
        .Field("fadeImageCanvas", &MainMenu::fadeImageCanvas)
        .Field("menuBGM", &MainMenu::menuBGM)
        .Field("sliderBarImage", &MainMenu::sliderBarImage)
        .Field("sliderButtonImage", &MainMenu::sliderButtonImage)
        .Field("sliderButtonContentImage", &MainMenu::sliderButtonContentImage)
        .Field("sliderBarOnColor", &MainMenu::sliderBarOnColor)
        .Field("sliderBarOffColor", &MainMenu::sliderBarOffColor)
        .Field("sliderButtonOnColor", &MainMenu::sliderButtonOnColor)
        .Field("sliderButtonOffColor", &MainMenu::sliderButtonOffColor)
        .Field("sliderOnSprite", &MainMenu::sliderOnSprite)
        .Field("sliderOffSprite", &MainMenu::sliderOffSprite)
        .Field("title_1", &MainMenu::title_1)
        .Field("title_2", &MainMenu::title_2)
        .Field("title_3", &MainMenu::title_3)
        .Field("title_4", &MainMenu::title_4)
        .Field("languageButtonImage", &MainMenu::languageButtonImage)
        .Field("languageButtonContent", &MainMenu::languageButtonContent)
        .Field("playButtonContent", &MainMenu::playButtonContent)
        .Field("popupPlayButtonImage", &MainMenu::popupPlayButtonImage)
        .Field("vrTextLocalization", &MainMenu::vrTextLocalization)
        .Field("VRTextLocalizationOnKey", &MainMenu::VRTextLocalizationOnKey)
        .Refers("tableKey")
        .Field("VRTextLocalizationOffKey", &MainMenu::VRTextLocalizationOffKey)
        .Refers("tableKey")
        .Field("title_1StartingPos", &MainMenu::title_1StartingPos)
        .Field("title_1TweenDuration", &MainMenu::title_1TweenDuration)
        .Field("title_2StartingPos", &MainMenu::title_2StartingPos)
        .Field("title_2TweenDuration", &MainMenu::title_2TweenDuration)
        .Field("title_3EndScale", &MainMenu::title_3EndScale)
        .Field("title_3TweenDuration", &MainMenu::title_3TweenDuration)
        .Field("title_4EndScale", &MainMenu::title_4EndScale)
        .Field("title_4TweenDuration", &MainMenu::title_4TweenDuration)
        .Field("playButtonTweenDuration", &MainMenu::playButtonTweenDuration)
        .Field("warningMessageTransitionTime", &MainMenu::warningMessageTransitionTime)
        .Field("overlayOpenTimer", &MainMenu::overlayOpenTimer)
        .Field("popupFadeTimer", &MainMenu::popupFadeTimer)
        .Field("creditsCanvasFadeTimer", &MainMenu::creditsCanvasFadeTimer)
        .Field("sceneToLoadVR", &MainMenu::sceneToLoadVR)
        .Refers("scene")
        .Field("sceneToLoadNoVR", &MainMenu::sceneToLoadNoVR)
        .Refers("scene")
        .Field("menuVOClipName", &MainMenu::menuVOClipName)
        .Field("localizedLanguagesAssets", &MainMenu::localizedLanguagesAssets)
        .Field("clipPath", &MainMenu::clipPath)
        .Field("OldAppGPGLink", &MainMenu::OldAppGPGLinkValue)
        .State("isOldButtonOpen", &MainMenu::isOldButtonOpen)
        .Operation("ShowPopup_1", &MainMenu::ShowPopup_1)
        .Operation("ShowPopup_2", &MainMenu::ShowPopup_2)
        .Operation("ShowPopup_3", &MainMenu::ShowPopup_3)
        .Operation("ShowSafetyPopup", &MainMenu::ShowSafetyPopup)
        .Operation("ShowCredits", &MainMenu::ShowCredits)
        .Operation("OffScreenClick", &MainMenu::OffScreenClick)
        .Operation("SetDefaultLanguage", &MainMenu::SetDefaultLanguage)
        .Operation("ToggleChangeLanguageMenu", &MainMenu::ToggleChangeLanguageMenu)
        .Operation("SetLanguage", &MainMenu::SetLanguage);
}

}  // namespace Corvane::Brambleton
