#pragma once
// Runs the menu scene: decides whether the device can play the story at all, shows the
// first-opening popup, keeps the VR slider and its stored value, fades the three popups, the
// safety gate and the credits in and out over their panels, slides the earlier-app button
// open and shut and opens its store page behind the safety gate, picks and applies the
// language with its title art, title animation and voice-over, and finally starts the story
// in VR or not, fading the menu out while the story scene loads in its place.

#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/events/Callback.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Slider.h"
#include "localization/RichTextUILocalize.h"
#include "shell/LocalizedMenuAssetFile.h"
#include "story/Bgm.h"
#include "shell/SafetyPopup.h"

namespace Corvane::Brambleton {

class MainMenu : public engine::Component {
    REFLECTED_TYPE(MainMenu);

public:
    // The store page the safety gate leads to, unless content sets another.
    static constexpr const char* kDefaultOldAppLink = "market://details?id=com.corvane.brambleton.firstwalk";

    // Fades the popup panel in with popup 1 (or out with it still shown).
    void ShowPopup_1(bool show) { ShowPopup(1, show); }
    // The same with popup 2.
    void ShowPopup_2(bool show) { ShowPopup(2, show); }
    // The same with popup 3.
    void ShowPopup_3(bool show) { ShowPopup(3, show); }
    // Fades the popup panel in or out with the safety gate, armed once it has fully faded in.
    void ShowSafetyPopup(bool show) { ShowPopup(kSafetyGate, show); }
    // Fades the credits panel in or out.
    void ShowCredits(bool show);
    // Closes the topmost of popup 2, the language overlay, popup 3 and the safety gate.
    void OffScreenClick();

    // Follows language changes from now on and applies the stored (or the device's) language.
    void SetDefaultLanguage();
    // Opens the language overlay when it is hidden, closes it when it shows; ignored while it fades.
    void ToggleChangeLanguageMenu();
    // Picks a language of the table (and stores it); ignored while the menu is changing language.
    void SetLanguage(const std::string& newLanguage);

    // Whether the title animation or the overlay fade runs, during which picks are refused.
    bool IsChangingLanguage() const { return static_cast<bool>(titleAnimation) || static_cast<bool>(languageOverlayFade); }
    bool IsOldButtonOpen() const { return isOldButtonOpen; }
    const std::string& OldAppGPGLink() const { return OldAppGPGLinkValue; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The popup panel's other content: the safety gate instead of a numbered popup.
    static constexpr int kSafetyGate = 0;
    // Fades the popup panel in or out with popup `number` (or the safety gate) the only one in it.
    void ShowPopup(int number, bool show);
    void SetupButtons();
    void ShowWarningPanel();
    void OnSliderValueChange(float sliderVal);
    void OldButtonBehavior();
    void OpenOldAppInStore();
    void StartScene();

    // Click listeners, members so that a listener never outlives the menu.
    void OnWarningCanvasClicked();
    void OnCreditsClicked() { ShowCredits(true); }
    void OnStartClicked() { ShowPopup_3(true); }
    void OnPopup3PlayClicked();
    void OnLanguageClicked() { ToggleChangeLanguageMenu(); }
    void OnStoryLoadingComplete();

    void LanguageChangeCallback();
    void SetUILanguage(const std::string& newLanguage);
    void HideMainMenu();
    engine::AudioClip* FindClip(std::string clipName) const;
    void OnTitleTweenFinished() { tweenEnded = true; }
    // Starts the menu music unless it already plays.
    void StartMenuMusic();
    // Shows the slider's label for VR on or off.
    void UpdateVrLabel(bool on);

    engine::Routine TitleAnimation(engine::Ref<LocalizedMenuAssetFile> asset);
    engine::Routine OpenLanguageOverlay(bool openOverlay);
    engine::Routine FadeCanvas(float fadeTimer, bool fadeIn, engine::Ref<engine::PanelGroup> canvas,
                               engine::Callback<> onComplete);
    engine::Routine DoAfterDelay(float delay, engine::Callback<> action);
    engine::Routine LoadAsyncScene(std::string sceneToLoad, engine::Callback<> onLoadingComplete);
    // Waits until the shared tween-ended flag is set; returns at once without a tween to wait for.
    engine::Routine WaitForTween(bool hasTween);

    // References.
    engine::Ref<engine::Button> startButton;
    engine::Ref<engine::Button> changeLanguageButton;
    engine::Ref<engine::Button> popup_2Button;
    engine::Ref<engine::Button> popup_3Button;
    engine::Ref<engine::Button> openLinkButton;
    engine::Ref<engine::Button> creditsButton;
    engine::Ref<engine::Button> warningCanvasButton;
    engine::Ref<SafetyPopup> safetyPopup;
    engine::Ref<engine::Slider> VRSlider;
    engine::Ref<engine::PanelGroup> warningCanvas;
    engine::Ref<engine::PanelGroup> languageOverlay;
    engine::Ref<engine::PanelGroup> creditsCanvas;
    engine::Ref<engine::PanelGroup> oldButtonCanvas;
    engine::Ref<engine::Image> playButtonImage;
    engine::Ref<engine::PanelGroup> popup_CanvasGroup;
    engine::Ref<engine::SceneObject> popup_1;
    engine::Ref<engine::SceneObject> popup_2;
    engine::Ref<engine::SceneObject> popup_3;
    engine::Ref<engine::Animator> oldButtonAnimator;
    engine::Ref<engine::PanelGroup> fadeImageCanvas;
    engine::Ref<::Bgm> menuBGM;

    // The slider's parts.
    engine::Ref<engine::Image> sliderBarImage;
    engine::Ref<engine::Image> sliderButtonImage;
    engine::Ref<engine::Image> sliderButtonContentImage;
    engine::Color sliderBarOnColor = engine::Color::White;
    engine::Color sliderBarOffColor = engine::Color::White;
    engine::Color sliderButtonOnColor = engine::Color::White;
    engine::Color sliderButtonOffColor = engine::Color::White;
    engine::Ref<engine::Sprite> sliderOnSprite;
    engine::Ref<engine::Sprite> sliderOffSprite;

    // Localized images and label.
    engine::Ref<engine::Image> title_1;
    engine::Ref<engine::Image> title_2;
    engine::Ref<engine::Image> title_3;
    engine::Ref<engine::Image> title_4;
    engine::Ref<engine::Image> languageButtonImage;
    engine::Ref<engine::Image> languageButtonContent;
    engine::Ref<engine::Image> playButtonContent;
    engine::Ref<engine::Image> popupPlayButtonImage;
    engine::Ref<Utilities::Localization::RichTextUILocalize> vrTextLocalization;
    std::string VRTextLocalizationOnKey = "VRSLIDER_ON_TEXT_KEY";
    std::string VRTextLocalizationOffKey = "VRSLIDER_OFF_TEXT_KEY";

    // The title animation and the other timings, in seconds.
    engine::Vector3 title_1StartingPos{-4000, 700, 0};
    float title_1TweenDuration = 0.4f;
    engine::Vector3 title_2StartingPos{4000, 150, 0};
    float title_2TweenDuration = 0.4f;
    float title_3EndScale = 2;
    float title_3TweenDuration = 0.3f;
    float title_4EndScale = 2;
    float title_4TweenDuration = 0.3f;
    float playButtonTweenDuration = 0.25f;
    float warningMessageTransitionTime = 0.8f;
    float overlayOpenTimer = 0.6f;
    float popupFadeTimer = 0.6f;
    float creditsCanvasFadeTimer = 0.5f;
    std::string sceneToLoadVR;
    std::string sceneToLoadNoVR;
    std::string menuVOClipName = "Menu_";
    std::vector<engine::Ref<LocalizedMenuAssetFile>> localizedLanguagesAssets;
    std::string clipPath = "Audio/";

    // Run-time state.
    engine::RoutineHandle titleAnimation;
    engine::RoutineHandle languageOverlayFade;
    engine::Ref<engine::PanelGroup> VRSliderCanvasGroup;
    engine::Ref<engine::AudioSource> bgmSource;
    bool isOldButtonOpen = false;
    bool tweenEnded = false;
    int languageSubscriptions = 0;

    // Fixed names and the store link.
    std::string openOldAppButtonAnimationKey = "OpenButton";
    std::string closeOldAppButtonAnimationKey = "CloseButton";
    std::string isFirstOpeningPrefKey = "isFirstOpening";
    std::string sliderVRPrefKey = "sliderVRVal";
    std::string isLanguagePickedPrefKey = "languagePicked";
    std::string OldAppGPGLinkValue = kDefaultOldAppLink;
};

}  // namespace Corvane::Brambleton
