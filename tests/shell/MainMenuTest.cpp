/*
 * Drives a whole menu scene through simulated frames and checks what a player would see, hear and
 * have stored. The fixture constructor writes the content files and registers the engine modules,
 * then BuildMenu() turns one JSON document into the live scene, and the tests advance time with
 * Step() and Seconds(). Stored settings and the device's state are read while the menu starts, so
 * a test sets them before it builds the menu and steps. Expected timings are given in seconds and
 * checked just before and just after the moment something should change.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/animation/AnimationModule.h"
#include "engine/animation/Animator.h"
#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"
#include "engine/scenes/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/trace/Trace.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/Slider.h"
#include "gaze/GyroCamera.h"
#include "localization/LocalizationSystem.h"
#include "shell/MainMenu.h"
#include "shell/SafetyPopup.h"
#include "shell/XRManager.h"
#include "story/Bgm.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Brambleton::MainMenu;
using Corvane::Brambleton::SafetyPopup;
using Corvane::Brambleton::XRManager;
using Corvane::Utilities::Localization::LocalizationSystem;
using engine::SceneObject;
using engine::Settings;

namespace mainmenutest {

// Seconds() multiplies by this to get a frame count, so it has to agree with the time one Step()
// advances. Otherwise the fade and delay checks would sample the wrong moments.
constexpr int kFramesPerSecond = 60;

// One language's art as a content file; the button colour and the title positions tell the
// languages apart.
std::string ArtAsset(const std::string& language, float red) {
    // The one number ends up in two places: as the button's red channel and, times 100, as the x
    // of title 3. For 0.25 that gives the colour (0.25, 0, 0, 1) and the position (25, 50), which
    // the tests compare exactly. The values passed in are quarters, which neither the float nor
    // the decimal text rounds.
    return R"({ "type": "Corvane.Brambleton.LocalizedMenuAssetFile", "language": ")" + language +
           R"(", "languageButtonColor": [)" + std::to_string(red) + R"(, 0, 0, 1],
      "title_1Pos": [-100, 300], "title_2Pos": [100, 200], "title_3Pos": [)" + std::to_string(red * 100) +
           R"(, 50], "title_4Pos": [-40, 60] })";
}

// The menu scene with every control and panel its fields name, over a table of four languages
// (French without menu art, German without a voice-over).
class MainMenuTest : public testsupport::EngineTest {
protected:
    MainMenuTest() {
        engine.AddModule<engine::AnimationModule>();
        // The header row decides which languages the table knows. "Klingon" and "Japanese" are
        // absent from it on purpose, since tests use them as unknown names.
        content.Write("Localization/Language.csv",
                      "KEY,English,Italian,French,German\n"
                      "VRSLIDER_ON_TEXT_KEY,VR on,VR acceso,VR oui,VR an\n"
                      "VRSLIDER_OFF_TEXT_KEY,VR off,VR spento,VR non,VR aus\n");
        // The menu scene holds no localization object; tests reach the table through
        // LocalizationSystem::Instance(). Its own default is English, so a start-up that ends in
        // Italian shows the menu's fallback at work and not the table's.
        content.Write("Prefabs/LocalizationSystem.prefab.json", R"({ "name": "LocalizationSystem", "components": [
            { "type": "Corvane.Utilities.Localization.LocalizationSystem", "dictionaryFileName": "Localization/Language",
              "defaultLanguage": "English", "defaultCascadingLanguage": "English" } ] })");
        content.Write("Menu/English.asset.json", ArtAsset("English", 0.25f));
        content.Write("Menu/Italian.asset.json", ArtAsset("Italian", 0.5f));
        content.Write("Menu/German.asset.json", ArtAsset("German", 0.75f));
        // A second asset that also claims English, listed last in the menu's assets. Its red of
        // 1.0 would show up if a later duplicate replaced the first, whose red is 0.25.
        content.Write("Menu/English2.asset.json", ArtAsset("English", 1.0f));
        // Two triggers move between two states from anywhere, and neither state can re-enter
        // itself. The states carry no clips, so nothing in this controller makes the button
        // interactable again after a slide.
        content.Write("Menu/OldButton.controller.json", R"({ "parameters": [
            { "name": "OpenButton", "type": "trigger" }, { "name": "CloseButton", "type": "trigger" } ],
          "layers": [ { "name": "Base", "defaultState": "Shut", "states": [ { "name": "Shut" }, { "name": "Open" } ],
            "anyState": [
              { "to": "Open", "conditions": [ { "parameter": "OpenButton", "mode": "If" } ], "canTransitionToSelf": false },
              { "to": "Shut", "conditions": [ { "parameter": "CloseButton", "mode": "If" } ], "canTransitionToSelf": false } ] } ] })");
        // The target scenes are empty, so after a load no MainMenu can be found unless the old one
        // survived.
        for (const char* name : {"Story", "StoryVR"}) content.Write(std::string("Scenes/") + name + ".scene.json", R"({ "objects": [] })");
        // Resources::Current() is used a few lines below to register the clips, so this module has
        // to be added first.
        engine.AddModule<engine::ResourcesModule>(content.Root());
        engine.AddModule<engine::AudioMixer>(engine::AudioMixer::Options{{}, false});
        engine::Resources::Current()->Add("Audio/Music", engine::AudioClip::Create("Music", 48000, 1, engine::AudioMixer::kSampleRate));
        // German is left out here although it has art, and French is included although it has
        // none. Each gap can then be tested apart from the other.
        for (const char* language : {"English", "Italian", "French"}) {
            engine::Resources::Current()->Add(std::string("Audio/Menu_") + language,
                                              engine::AudioClip::Create(language, 4800, 1, engine::AudioMixer::kSampleRate));
        }
        // Settings live under their own directory, apart from the content. GoogleTest builds a new
        // fixture for each test, so what one test stores does not reach the next, but passes of a
        // loop inside one test do share it.
        engine.AddModule<engine::SettingsModule>(data.Root());
        scenes = &engine.AddModule<engine::SceneManager>();
        device = &engine.AddModule<engine::DeviceModule>();
        input = &engine.AddModule<engine::InputModule>();
        engine.AddModule<engine::TraceModule>().Listen([this](const engine::TraceEvent& e) {
            // The voice-overs; the music is told by its Bgm.
            const std::string clip = e.fields.value("clip", "");
            // The empty default covers events without a clip field: they fail the prefix test
            // instead of raising an error. The prefix also keeps "Audio/Music" out of the list.
            if (e.event == "clip-played" && clip.starts_with("Audio/Menu_")) played.push_back(clip);
        });
        // The usual case for these tests. Without a gyroscope the menu takes its warning path and
        // skips the language start-up, so the test for that path turns this off before it builds
        // the menu.
        device->SetSupportsGyroscope(true);
    }

    // Builds the menu scene; `fields` change the menu's authored fields.
    void BuildMenu(const engine::Json& fields = engine::Json::object()) {
        // A "#id" refers to another object in the document, and several fields share one object:
        // "#start" is both the start button and its image, "#slider" both the control and its bar.
        // Popup 1 is active in itself and hidden by its inactive parent, while the other popups
        // are inactive in their own right. The music has _startOnAwake off, so hearing it means
        // the menu started it.
        engine::Json doc = engine::Json::parse(R"({ "objects": [
          { "id": "menu", "name": "Menu", "components": [ { "type": "Canvas" }, { "type": "AudioSource" },
            { "type": "Corvane.Brambleton.MainMenu",
              "startButton": "#start", "changeLanguageButton": "#language", "popup_2Button": "#popup2Play",
              "popup_3Button": "#popup3Play", "openLinkButton": "#openLink", "creditsButton": "#credits",
              "warningCanvasButton": "#warningButton", "safetyPopup": "#safety", "VRSlider": "#slider",
              "warningCanvas": "#warning", "languageOverlay": "#overlay", "creditsCanvas": "#creditsPanel",
              "oldButtonCanvas": "#oldButton", "playButtonImage": "#start", "popup_CanvasGroup": "#popups",
              "popup_1": "#popup1", "popup_2": "#popup2", "popup_3": "#popup3", "oldButtonAnimator": "#openLink",
              "fadeImageCanvas": "#cover", "sliderBarImage": "#slider", "sliderButtonImage": "#knob",
              "sliderButtonContentImage": "#icon", "sliderBarOnColor": [0, 1, 0, 1], "sliderBarOffColor": [1, 0, 0, 1],
              "sliderButtonOnColor": [0, 0, 1, 1], "sliderButtonOffColor": [1, 1, 0, 1],
              "title_1": "#title1", "title_2": "#title2", "title_3": "#title3", "title_4": "#title4",
              "languageButtonImage": "#language", "languageButtonContent": "#languageContent",
              "playButtonContent": "#playContent", "popupPlayButtonImage": "#popup3Play",
              "vrTextLocalization": "#vrLabel", "menuBGM": "#music", "sceneToLoadVR": "StoryVR", "sceneToLoadNoVR": "Story",
              "localizedLanguagesAssets": [ "Menu/English", "Menu/Italian", "Menu/German", "Menu/English2" ] } ],
            "children": [
              { "id": "start", "name": "Start", "components": [ { "type": "Image" }, { "type": "Button" } ],
                "children": [ { "id": "playContent", "name": "PlayContent", "components": [ { "type": "Image" } ] } ] },
              { "id": "language", "name": "Language", "components": [ { "type": "Image" }, { "type": "Button" } ],
                "children": [ { "id": "languageContent", "name": "LanguageContent", "components": [ { "type": "Image" } ] } ] },
              { "id": "credits", "name": "CreditsButton", "components": [ { "type": "Image" }, { "type": "Button" } ] },
              { "id": "slider", "name": "Slider", "components": [ { "type": "Image" }, { "type": "PanelGroup" }, { "type": "Slider" } ],
                "children": [ { "id": "knob", "name": "Knob", "components": [ { "type": "Image" } ],
                  "children": [ { "id": "icon", "name": "Icon", "components": [ { "type": "Image" } ] } ] } ] },
              { "id": "title1", "name": "Title1", "components": [ { "type": "Image" } ] },
              { "id": "title2", "name": "Title2", "components": [ { "type": "Image" } ] },
              { "id": "title3", "name": "Title3", "components": [ { "type": "Image" } ] },
              { "id": "title4", "name": "Title4", "components": [ { "type": "Image" } ] },
              { "id": "oldButton", "name": "OldButton", "components": [ { "type": "PanelGroup" } ],
                "children": [ { "id": "openLink", "name": "OpenLink", "components": [ { "type": "Image" }, { "type": "Button" },
                  { "type": "Animator", "controller": "Menu/OldButton" } ] } ] },
              { "id": "overlay", "name": "Overlay", "components": [ { "type": "PanelGroup", "alpha": 0 } ] },
              { "id": "creditsPanel", "name": "CreditsPanel", "active": false, "components": [ { "type": "PanelGroup" } ] },
              { "id": "warning", "name": "Warning", "active": false, "components": [ { "type": "PanelGroup" } ],
                "children": [ { "id": "warningButton", "name": "WarningButton", "components": [ { "type": "Image" }, { "type": "Button" } ] } ] },
              { "id": "popups", "name": "Popups", "active": false, "components": [ { "type": "PanelGroup" } ],
                "children": [
                  { "id": "popup1", "name": "Popup1" },
                  { "id": "popup2", "name": "Popup2", "active": false,
                    "children": [ { "id": "popup2Play", "name": "Popup2Play", "components": [ { "type": "Image" }, { "type": "Button" } ] } ] },
                  { "id": "popup3", "name": "Popup3", "active": false,
                    "children": [ { "id": "popup3Play", "name": "Popup3Play", "components": [ { "type": "Image" }, { "type": "Button" } ] } ] },
                  { "id": "safety", "name": "Safety", "active": false, "components": [ { "type": "Corvane.Brambleton.SafetyPopup" } ] } ] },
              { "id": "vrLabel", "name": "VrLabel", "components": [ { "type": "RichTextLabel" },
                { "type": "Corvane.Utilities.Localization.RichTextUILocalize", "key": "VRSLIDER_OFF_TEXT_KEY" } ] },
              { "id": "music", "name": "Music", "components": [ { "type": "AudioSource", "clip": "Audio/Music", "loop": true },
                { "type": "Bgm", "_source": "#music", "_startOnAwake": false } ] },
              { "id": "cover", "name": "Cover", "components": [ { "type": "PanelGroup", "alpha": 0 } ] } ] } ] })");
        // The index 2 is the MainMenu entry, which follows the Canvas and the AudioSource in the
        // document above. Moving or adding a component before it would send these overrides to the
        // wrong one. An existing key is replaced and a new one is added.
        for (const auto& [key, value] : fields.items()) doc["objects"][0]["components"][2][key] = value;
        std::string error;
        // A failed ASSERT leaves this function but not the test that called it, so the test body
        // still runs on after the failure is recorded.
        ASSERT_TRUE(testsupport::BuildSceneDocument(doc, error)) << error;
        // The search takes a menu from the live scene, so loops destroy the previous menu before
        // they build again.
        menu = engine::FindObjectOfType<MainMenu>();
        ASSERT_NE(menu, nullptr);
    }

    // An object of the menu scene by name, active or not.
    static SceneObject* FindIn(engine::Transform& transform, std::string_view name) {
        // Searches depth first and tests a parent before its children, so the first match wins.
        // Object names in the menu therefore need to be unique, as in "Slider" for the bar and
        // "Knob" for its handle.
        if (transform.GetSceneObject().Name() == name) return &transform.GetSceneObject();
        for (int i = 0; i < transform.ChildCount(); ++i) {
            if (SceneObject* found = FindIn(*transform.GetChild(i), name)) return found;
        }
        return nullptr;
    }
    SceneObject& Object(const char* name) const {
        // The name must exist below the current menu. EXPECT is used because a GoogleTest ASSERT
        // cannot appear in a function that returns a value.
        SceneObject* object = menu != nullptr ? FindIn(menu->GetTransform(), name) : nullptr;
        EXPECT_NE(object, nullptr) << name;
        return *object;
    }
    template <class T>
    T* Find(const char* name) const {
        return Object(name).GetComponent<T>();
    }
    // Looks at the parents too: a popup that is active in itself still counts as inactive while
    // the shared "Popups" panel is off.
    bool Active(const char* name) const { return Object(name).ActiveInHierarchy(); }
    float Alpha(const char* name) const { return Object(name).GetComponent<engine::PanelGroup>()->Alpha(); }
    // Raises the button's event directly, so no pointer position or overlapping panel plays a part
    // in the test.
    void Click(const char* name) { Object(name).GetComponent<engine::Button>()->onClick.Invoke(); }
    // Adding 0.5 rounds to the nearest frame. 0.7 s becomes 42 frames even if the product lands a
    // hair below 42, where plain truncation would give 41.
    void Seconds(double seconds) { Step(static_cast<int>(seconds * kFramesPerSecond + 0.5)); }
    LocalizationSystem& Table() const { return *LocalizationSystem::Instance(); }
    // A later opening: the first-opening popup was seen, and the language follows after 0.5 s.
    void LaterOpening() { Settings::SetInt("isFirstOpening", 1); }
    engine::Color LanguageButtonColor() const { return Find<engine::Image>("Language")->Color(); }
    engine::Vector3 TitlePosition(const char* name) const { return Object(name).GetTransform().LocalPosition(); }

    testsupport::TempContent content;
    testsupport::TempContent data;
    engine::SceneManager* scenes = nullptr;
    engine::DeviceModule* device = nullptr;
    engine::InputModule* input = nullptr;
    // Not owned. It points to the latest menu built and is stale once that menu is destroyed or a
    // story scene has replaced it, until the next BuildMenu().
    MainMenu* menu = nullptr;
    std::vector<std::string> played;  // the voice-overs played, by path
};

TEST_F(MainMenuTest, FirstOpeningShowsPopupOneAndStoresTheFlag) {
    BuildMenu();
    Step();
    EXPECT_EQ(Settings::GetInt("isFirstOpening"), 1);
    // The fallback of -1 tells "never written" from a stored 0.
    EXPECT_EQ(Settings::GetInt("sliderVRVal", -1), 1) << "a fresh install starts with VR on";
    EXPECT_FLOAT_EQ(Find<engine::Slider>("Slider")->Value(), 1.0f);
    EXPECT_TRUE(Active("Popup1"));
    EXPECT_FALSE(Active("Popup2"));
    EXPECT_FALSE(Active("Safety"));
    Seconds(0.3);
    // Half of the fade has passed, hence 0.5. The tolerance of 0.05 is 0.03 s of a 0.6 s fade, or
    // just under two frames.
    EXPECT_NEAR(Alpha("Popups"), 0.5f, 0.05f) << "popup 1 fades in over 0.6 s";
    Seconds(1.5);
    EXPECT_GT(Alpha("Popups"), 0.95f);
    EXPECT_LT(Alpha("Popups"), 1.0f) << "the fade never writes its exact end";
    // The scene gives the titles no position, so these numbers come from the menu, which parks the
    // title there until its entrance begins.
    EXPECT_EQ(TitlePosition("Title1"), engine::Vector3(-4000, 700, 0)) << "no language start-up on the first opening";
    EXPECT_TRUE(played.empty());
}

TEST_F(MainMenuTest, LaterOpeningAppliesTheLanguageAfterHalfASecondAndAnimatesTheTitle) {
    LaterOpening();
    BuildMenu();
    Step();
    EXPECT_FALSE(Active("Popup1") && Active("Popups"));
    EXPECT_EQ(TitlePosition("Title1"), engine::Vector3(-4000, 700, 0)) << "hidden until the language is applied";
    EXPECT_FLOAT_EQ(Alpha("Slider"), 0.0f);
    // With the first Step() this makes 28 frames, about 0.47 s, still short of the delay. The 6
    // frames that follow bring it to 34, about 0.57 s, and past it.
    Seconds(0.45);
    EXPECT_EQ(LanguageButtonColor(), engine::Color(1, 1, 1, 1)) << "not before 0.5 s";
    Seconds(0.1);
    EXPECT_EQ(LanguageButtonColor(), engine::Color(0.25f, 0, 0, 1)) << "English art, the first asset of that language";
    // Title 3 already stands at its final place when the language is applied: 0.25 times 100 gives
    // x = 25. Titles 1 and 2 are checked after the animation has ended.
    EXPECT_EQ(TitlePosition("Title3"), engine::Vector3(25, 50, 0));
    // About 1.4 s into an animation that lasts close to 2 s, so the music must still be silent.
    // The next 0.8 s goes past the end.
    Seconds(1.3);
    EXPECT_FALSE(Find<Bgm>("Music")->IsPlaying()) << "the music waits for the end of the title animation";
    Seconds(0.8);
    EXPECT_TRUE(Find<Bgm>("Music")->IsPlaying());
    EXPECT_EQ(TitlePosition("Title1"), engine::Vector3(-100, 300, 0));
    EXPECT_EQ(TitlePosition("Title2"), engine::Vector3(100, 200, 0));
    EXPECT_EQ(Object("Title3").GetTransform().LocalScale(), engine::Vector3(2, 2, 2));
    EXPECT_FLOAT_EQ(Alpha("Slider"), 1.0f);
    EXPECT_FLOAT_EQ(Find<engine::Image>("PlayContent")->Color().a, 1.0f);
    EXPECT_EQ(played, std::vector<std::string>{"Audio/Menu_English"});
}

TEST_F(MainMenuTest, TitleAnimationTakesAboutTwoSecondsAndRefusesPicksMeanwhile) {
    LaterOpening();
    BuildMenu();
    Step();
    Seconds(0.5);
    // The frame count below starts here, so the test stops at once if the language has not been
    // applied yet.
    ASSERT_EQ(LanguageButtonColor(), engine::Color(0.25f, 0, 0, 1));
    int frames = 0;
    menu->SetLanguage("Italian");
    EXPECT_EQ(Table().Language(), "English") << "refused while the title animation runs";
    // The limit of 600 frames turns an animation that never ends into a failed check instead of a
    // hang. The accepted result is 1.95 s give or take 0.1, roughly 111 to 123 frames.
    while (menu->IsChangingLanguage() && frames < 10 * kFramesPerSecond) {
        Step();
        ++frames;
    }
    EXPECT_NEAR(frames / double(kFramesPerSecond), 1.95, 0.1);
    menu->SetLanguage("Italian");
    EXPECT_EQ(Table().Language(), "Italian");
    EXPECT_EQ(Settings::GetString("languagePicked"), "Italian");
    EXPECT_EQ(LanguageButtonColor(), engine::Color(0.5f, 0, 0, 1));
    EXPECT_EQ(TitlePosition("Title1"), engine::Vector3(-4000, 700, 0)) << "the entrance starts over";
    Seconds(2.1);
    EXPECT_EQ(played, (std::vector<std::string>{"Audio/Menu_English", "Audio/Menu_Italian"}));

    menu->SetLanguage("Italian");
    EXPECT_TRUE(menu->IsChangingLanguage()) << "picking the language in use replays the entrance";
    Seconds(2.1);
    // The entrance is over by now, so the refusal can come from the unknown name alone and not
    // from a running animation.
    menu->SetLanguage("Klingon");
    EXPECT_EQ(Table().Language(), "Italian") << "a name the table does not know is ignored";
    EXPECT_FALSE(menu->IsChangingLanguage());
    // An unknown language is dropped silently, unlike a known one without art, which logs an
    // error.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(MainMenuTest, MissingArtKeepsTheOldArtAndMissingVoiceOverPlaysNothing) {
    LaterOpening();
    BuildMenu();
    Step();
    // Covers the 0.5 s delay and the title animation of about 1.95 s, with a little to spare.
    // Before that a pick would be refused.
    Seconds(2.6);
    menu->SetLanguage("French");
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Language: French couldn't be found"), 1);
    EXPECT_EQ(LanguageButtonColor(), engine::Color(0.25f, 0, 0, 1)) << "the previous art stays";
    EXPECT_FALSE(menu->IsChangingLanguage()) << "no animation starts";
    log.Clear();
    // Accepted straight after the French pick, because that one started no animation to wait for.
    menu->SetLanguage("German");
    Seconds(2.1);
    EXPECT_EQ(LanguageButtonColor(), engine::Color(0.75f, 0, 0, 1));
    EXPECT_EQ(TitlePosition("Title1"), engine::Vector3(-100, 300, 0)) << "the animation goes on without its voice-over";
    // French has a clip, yet it is not in the list: the missing art ends the change before any
    // voice-over.
    EXPECT_EQ(played, std::vector<std::string>{"Audio/Menu_English"});
}

// The clip name may be authored with or without the trailing underscore. "Menu" and "Menu_" both
// have to lead to "Audio/Menu_English", not to "MenuEnglish" or "Menu__English".
TEST_F(MainMenuTest, VoiceOverPathHasExactlyOneUnderscore) {
    for (const char* name : {"Menu", "Menu_"}) {
        SCOPED_TRACE(name);
        played.clear();
        LaterOpening();
        BuildMenu({{"menuVOClipName", name}});
        Step();
        Seconds(1.2);
        EXPECT_EQ(played, std::vector<std::string>{"Audio/Menu_English"});
        // Removes this menu so that the next pass finds the one it builds itself.
        engine::DestroyImmediate(&menu->GetSceneObject());
    }
}

TEST_F(MainMenuTest, ASecondSetDefaultLanguageSubscribesTwice) {
    LaterOpening();
    BuildMenu();
    Step();
    Seconds(0.5);
    // Each call adds another listener for language changes. French serves to count them, since its
    // missing art makes every listener log one error: two listeners, two errors for a single pick.
    menu->SetDefaultLanguage();
    Seconds(2.5);
    menu->SetLanguage("French");
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Language: French couldn't be found"), 2);
}

// One start-up: `stored` is the saved pick, or nullopt for no entry at all; `system` is the
// language the device reports; `language` is the expected choice.
struct StartLanguageCase {
    const char* name;
    std::optional<std::string> stored;
    std::string system;
    std::string language;
};

TEST_F(MainMenuTest, StartUpLanguageIsTheStoredOneElseTheDevicesElseItalian) {
    const std::vector<StartLanguageCase> cases = {
        {"nothing stored, the device's language is in the table", std::nullopt, "German", "German"},
        {"nothing stored, the device's language is not", std::nullopt, "Japanese", "Italian"},
        {"the letter case must match", std::nullopt, "german", "Italian"},
        {"a stored pick wins over the device", "French", "German", "French"},
        {"a stored language the table lacks counts as none", "Klingon", "English", "English"},
    };
    for (const StartLanguageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass writes its choice to the settings, and a stored pick beats the device's
        // language. Without this the first pass would decide the later ones.
        Settings::DeleteAll();
        if (c.stored) Settings::SetString("languagePicked", *c.stored);
        device->SetSystemLanguageName(c.system);
        BuildMenu();
        // One frame is enough here: the table's language is set at once, while its art on a later
        // opening waits 0.5 s.
        Step();
        EXPECT_EQ(Table().Language(), c.language);
        // The choice is written back, even over a bad entry: "Klingon" is replaced by "English" in
        // the last case.
        EXPECT_EQ(Settings::GetString("languagePicked"), c.language);
        engine::DestroyImmediate(&menu->GetSceneObject());
    }
}

// `value` is where the slider should stand after start-up, and `storedAfter` what the settings
// should then hold.
struct SliderCase {
    const char* name;
    std::optional<int> stored;
    float value;
    int storedAfter;
};

// A stored value outside 0 to 1 is pulled to the nearer end and saved that way: 5 becomes 1 and -3
// becomes 0. The fallback of 99 lies outside the results expected, so a missing entry cannot pass
// for one.
TEST_F(MainMenuTest, SliderFollowsItsStoredValueWithinItsRange) {
    const std::vector<SliderCase> cases = {
        {"nothing stored: VR on", std::nullopt, 1, 1},
        {"stored off", 0, 0, 0},
        {"above the range", 5, 1, 1},
        {"below the range", -3, 0, 0},
    };
    for (const SliderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::DeleteAll();
        if (c.stored) Settings::SetInt("sliderVRVal", *c.stored);
        BuildMenu();
        Step();
        EXPECT_FLOAT_EQ(Find<engine::Slider>("Slider")->Value(), c.value);
        EXPECT_EQ(Settings::GetInt("sliderVRVal", 99), c.storedAfter);
        engine::DestroyImmediate(&menu->GetSceneObject());
    }
}

TEST_F(MainMenuTest, FractionalSliderValueCountsAsOnButIsStoredRoundedDown) {
    BuildMenu();
    Step();
    engine::Slider& slider = *Find<engine::Slider>("Slider");
    // The scene authors this label with the "off" key, so reading "VR on" shows that the menu
    // switched the key at start-up.
    EXPECT_EQ(Find<engine::RichTextLabel>("VrLabel")->GetText(), "VR on");
    slider.SetValue(0);
    EXPECT_EQ(Find<engine::RichTextLabel>("VrLabel")->GetText(), "VR off") << "the label follows at once";
    EXPECT_EQ(Find<engine::Image>("Slider")->Color(), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(Find<engine::Image>("Knob")->Color(), engine::Color(1, 1, 0, 1));
    // The display asks whether the value is above 0, while the settings hold a whole number. 0.5
    // therefore gets the "on" colours but is saved as 0, and a menu built afterwards would start
    // with VR off.
    slider.SetValue(0.5f);
    EXPECT_EQ(Find<engine::Image>("Slider")->Color(), engine::Color(0, 1, 0, 1)) << "0.5 counts as on";
    EXPECT_EQ(Find<engine::Image>("Knob")->Color(), engine::Color(0, 0, 1, 1));
    EXPECT_EQ(Settings::GetInt("sliderVRVal", 99), 0) << "but is stored as 0";
}

TEST_F(MainMenuTest, WithoutGyroscopeOnlyTheWarningIsOffered) {
    device->SetSupportsGyroscope(false);
    LaterOpening();
    BuildMenu();
    Step();
    EXPECT_TRUE(Active("Warning"));
    EXPECT_FLOAT_EQ(Alpha("OldButton"), 1.0f) << "the earlier-app button shows at once";
    Seconds(0.4);
    EXPECT_NEAR(Alpha("Warning"), 0.5f, 0.05f) << "the warning fades in over 0.8 s";
    // Zero listeners show that the menu never wired these buttons, so a click on them could do
    // nothing.
    EXPECT_EQ(Find<engine::Button>("Language")->onClick.ListenerCount(), 0);
    EXPECT_EQ(Find<engine::Button>("CreditsButton")->onClick.ListenerCount(), 0);
    EXPECT_EQ(Find<engine::Button>("Start")->onClick.ListenerCount(), 0) << "the story cannot start";
    // Some 1.4 s have passed in all, well beyond the 0.5 s after which the language would have
    // coloured this button.
    Seconds(1);
    EXPECT_EQ(LanguageButtonColor(), engine::Color(1, 1, 1, 1)) << "no language start-up";
    // The warning's own button still works and leads to the gate for the earlier app, which needs
    // no gyroscope.
    Click("WarningButton");
    EXPECT_FALSE(Active("Warning"));
    EXPECT_TRUE(Active("Safety"));
}

TEST_F(MainMenuTest, PopupsShareOnePanelAndFadeInAndOut) {
    BuildMenu();
    Step();
    // Lets popup 1 finish its fade, so that the click on Start begins from a settled panel.
    Seconds(1);
    Click("Start");
    EXPECT_TRUE(Active("Popup3"));
    EXPECT_FALSE(Active("Popup1"));
    // The popups share one alpha, so opening popup 3 drops it from nearly 1 back to 0 before the
    // new fade.
    EXPECT_FLOAT_EQ(Alpha("Popups"), 0.0f);
    Seconds(0.7);
    EXPECT_GT(Alpha("Popups"), 0.95f);
    EXPECT_TRUE(Find<engine::PanelGroup>("Popups")->Interactable());
    menu->ShowPopup_3(false);
    EXPECT_TRUE(Active("Popup3")) << "the popup being hidden stays while it fades";
    // The fade-in stopped a little short of 1. The first frame of the fade-out writes exactly 1,
    // so the alpha does not carry on from where it stood.
    Step();
    EXPECT_FLOAT_EQ(Alpha("Popups"), 1.0f) << "a hidden popup fades out from fully visible";
    Seconds(0.7);
    // The panel is switched off at the end of the fade, so the small alpha left over is not
    // visible. Checks for a closed popup therefore look at the active state and not at the alpha.
    EXPECT_FALSE(Active("Popups"));
    EXPECT_GT(Alpha("Popups"), 0.0f) << "never the exact end";
    EXPECT_LT(Alpha("Popups"), 0.05f);

    menu->ShowSafetyPopup(true);
    SafetyPopup& gate = *Find<SafetyPopup>("Safety");
    EXPECT_TRUE(Active("Safety"));
    EXPECT_FALSE(Active("Popup3"));
    EXPECT_FALSE(gate.RecordingSwipes);
    // Halfway through the 0.6 s fade. A swipe made now must not pass the gate.
    Seconds(0.3);
    EXPECT_FALSE(gate.RecordingSwipes) << "armed only once fully shown";
    Seconds(0.4);
    EXPECT_TRUE(gate.RecordingSwipes);
    menu->ShowPopup_2(true);
    EXPECT_FALSE(Active("Safety")) << "opening one popup hides the others at once";
}

// Unlike the popups, the credits reach exactly 1 and exactly 0, so equality is checked here
// instead of a range.
TEST_F(MainMenuTest, CreditsFadeToExactValues) {
    BuildMenu();
    Step();
    Click("CreditsButton");
    EXPECT_TRUE(Active("CreditsPanel"));
    Seconds(0.6);
    EXPECT_FLOAT_EQ(Alpha("CreditsPanel"), 1.0f);
    EXPECT_TRUE(Find<engine::PanelGroup>("CreditsPanel")->Interactable());
    menu->ShowCredits(false);
    Seconds(0.6);
    EXPECT_FALSE(Active("CreditsPanel"));
    EXPECT_FLOAT_EQ(Alpha("CreditsPanel"), 0.0f);
    menu->OffScreenClick();
    EXPECT_FALSE(Active("CreditsPanel")) << "an off-screen click never opens or closes the credits";
}

TEST_F(MainMenuTest, OffScreenClickClosesTheTopmostFirst) {
    LaterOpening();
    BuildMenu();
    Step();
    Seconds(2.6);
    menu->ToggleChangeLanguageMenu();
    Seconds(0.7);
    // The overlay object is authored active with an alpha of 0, so its alpha tells open from
    // closed.
    ASSERT_FLOAT_EQ(Alpha("Overlay"), 1.0f);
    menu->ShowPopup_2(true);
    Seconds(0.7);
    // One call closes one layer: popup 2 goes now, and the overlay beneath it needs a second call.
    menu->OffScreenClick();
    Seconds(0.7);
    EXPECT_FALSE(Active("Popups")) << "popup 2 closes first";
    EXPECT_FLOAT_EQ(Alpha("Overlay"), 1.0f) << "the overlay stays";
    menu->OffScreenClick();
    Seconds(0.7);
    EXPECT_FLOAT_EQ(Alpha("Overlay"), 0.0f);
    menu->ShowSafetyPopup(true);
    Seconds(0.7);
    menu->OffScreenClick();
    Seconds(0.7);
    EXPECT_FALSE(Active("Popups"));
    EXPECT_FALSE(Find<SafetyPopup>("Safety")->RecordingSwipes);
}

TEST_F(MainMenuTest, OverlayToggleIsIgnoredWhileItFades) {
    LaterOpening();
    BuildMenu();
    Step();
    // Waits out the title animation, which refuses picks as well. The refusal below can then come
    // from the overlay's fade alone.
    Seconds(2.6);
    menu->ToggleChangeLanguageMenu();
    // In the middle of the overlay's fade. Had the second toggle counted, the overlay would be
    // closing or closed at 0.7 s.
    Seconds(0.3);
    menu->ToggleChangeLanguageMenu();
    menu->SetLanguage("Italian");
    EXPECT_EQ(Table().Language(), "English") << "picks are refused while the overlay fades";
    Seconds(0.4);
    EXPECT_FLOAT_EQ(Alpha("Overlay"), 1.0f) << "the second toggle did not close it";
    EXPECT_TRUE(Find<engine::PanelGroup>("Overlay")->Interactable());
}

TEST_F(MainMenuTest, EarlierAppButtonSlidesOpenThenShutAndOpensTheGate) {
    BuildMenu();
    Step();
    engine::Button& button = *Find<engine::Button>("OpenLink");
    engine::Animator& animator = *Find<engine::Animator>("OpenLink");
    // The first click just slides the button open. Only the second click, on the open button,
    // shuts it and brings up the gate.
    Click("OpenLink");
    EXPECT_TRUE(menu->IsOldButtonOpen());
    EXPECT_FALSE(button.Interactable()) << "the slide animation gives it back";
    // The click sets a trigger, and the state changes when the animator next updates, so a frame
    // has to pass before the check.
    Step();
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_FALSE(Active("Safety"));
    // Stands in for the slide animation, which has no clip in this scene to give the button back.
    button.SetInteractable(true);
    Click("OpenLink");
    EXPECT_FALSE(menu->IsOldButtonOpen());
    EXPECT_FALSE(button.Interactable());
    Step();
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("Shut"));
    EXPECT_TRUE(Active("Safety"));
}

TEST_F(MainMenuTest, SafetyGestureOpensTheStoreLinkOnceAndClosesTheGate) {
    BuildMenu();
    Step();
    menu->ShowSafetyPopup(true);
    // The gate records swipes once its 0.6 s fade is over; a gesture made earlier would be
    // ignored.
    Seconds(0.7);
    const engine::Vector2 a{300, 600};
    const engine::Vector2 b{500, 600};
    // Both fingers go down in the same frame and lift in a later one, each 200 lower: y falls from
    // 600 to 400. Smaller y is further down, so this is a swipe down with two fingers.
    input->Push(engine::InputEvent::TouchBegin(1, a));
    input->Push(engine::InputEvent::TouchBegin(2, b));
    Step();
    input->Push(engine::InputEvent::TouchEnd(1, a - engine::Vector2(0, 200)));
    input->Push(engine::InputEvent::TouchEnd(2, b - engine::Vector2(0, 200)));
    Step(2);
    // Comparing the whole list also proves that the link was opened once and not once per finger.
    EXPECT_EQ(device->OpenedUrls(), std::vector<std::string>{MainMenu::kDefaultOldAppLink});
    EXPECT_FALSE(Find<SafetyPopup>("Safety")->RecordingSwipes) << "the gate is disarmed at once";
    Seconds(0.7);
    EXPECT_FALSE(Active("Popups"));
}

TEST_F(MainMenuTest, AStoreLinkTheAllowlistRefusesIsLoggedAndNotOpened) {
    device->SetAllowedLinks({MainMenu::kDefaultOldAppLink}, "Settings/App");
    // The authored link replaces the default, while the device allows the default alone, so the
    // request is bound to be refused.
    BuildMenu({{"OldAppGPGLink", "market://details?id=com.example.other"}});
    Step();
    menu->ShowSafetyPopup(true);
    Seconds(0.7);
    // Raises the gate's event without the touches, since this test is about what follows the
    // gesture.
    Find<SafetyPopup>("Safety")->onDoubleFingerSwipeDown.Invoke();
    EXPECT_TRUE(device->OpenedUrls().empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "'market://details?id=com.example.other': it is not one of the links"), 1);
    Seconds(0.7);
    EXPECT_FALSE(Active("Popups")) << "the gate closes as after an opened link";
    menu->ShowSafetyPopup(true);
    Seconds(0.7);
    EXPECT_TRUE(Find<SafetyPopup>("Safety")->RecordingSwipes) << "and can be passed again";
}

// `popup2First` says whether the play button of popup 3 leads to popup 2 before the start, and
// `scene` names the scene that should be loaded.
struct StartCase {
    const char* name;
    float slider;
    bool popup2First;
    const char* scene;
};

TEST_F(MainMenuTest, StartingTheStoryFadesOutSetsVrThenCoversAndLoads) {
    const std::vector<StartCase> cases = {
        {"VR off goes straight to loading", 0, false, "Story"},
        {"VR on asks with popup 2 first", 1, true, "StoryVR"},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are not cleared between passes, so the second pass is a later opening and
        // starts with the slider at the stored 0.
        BuildMenu();
        Step();
        XRManager* manager = XRManager::Instance();
        // Both flags begin at values that the start must change where it applies: XR from off to
        // on in the VR pass, and gyroInitialized from true to false in both. The latter is static
        // and would otherwise keep the first pass's result.
        manager->SetXREnabled(false);
        Corvane::Brambleton::GyroCamera::gyroInitialized = true;
        Find<engine::Slider>("Slider")->SetValue(c.slider);
        Click("Start");
        Seconds(0.7);
        Click("Popup3Play");
        EXPECT_EQ(Active("Popup2"), c.popup2First);
        if (c.popup2First) {
            Seconds(0.7);
            Click("Popup2Play");
        }
        // 33 frames after the last click, three short of the 36 that make up the fade. Six more
        // give 39, just past its end, when the cover has barely begun: about 0.05 s of 0.6 s, or
        // an alpha near 0.08.
        Seconds(0.55);
        EXPECT_FALSE(manager->XREnabled()) << "the flag waits for the popups' 0.6 s fade";
        Seconds(0.1);
        EXPECT_EQ(manager->XREnabled(), c.slider > 0);
        EXPECT_FALSE(Corvane::Brambleton::GyroCamera::gyroInitialized);
        EXPECT_TRUE(engine::Input::Gyro().Enabled());
        EXPECT_FALSE(Active("Popups"));
        EXPECT_LT(Alpha("Cover"), 0.2f);
        // The load destroys the canvas along with the menu, so the test holds a Ref, which can be
        // asked whether its object still exists.
        const engine::Ref<engine::Canvas> canvas(menu->GetComponent<engine::Canvas>());
        // About 1.1 s after the click: the cover is 0.5 s into its own 0.6 s fade and the menu is
        // still drawn beneath it. The next 0.2 s crosses the end at 1.2 s.
        Seconds(0.45);
        EXPECT_TRUE(canvas->Enabled()) << "the cover fades in for 0.6 s first";
        EXPECT_GT(Alpha("Cover"), 0.6f);
        Seconds(0.2);
        // Either outcome is right here, because the load may already have removed the menu by this
        // frame.
        EXPECT_TRUE(canvas.Get() == nullptr || !canvas->Enabled()) << "the menu stops drawing, then goes";
        Seconds(0.5);
        EXPECT_NE(scenes->GetSceneByName(c.scene), nullptr);
        // The load itself removes the menu, so this loop needs no DestroyImmediate before the next
        // pass.
        EXPECT_EQ(engine::FindObjectOfType<MainMenu>(), nullptr) << "the story replaces the menu";
    }
}

}  // namespace mainmenutest
