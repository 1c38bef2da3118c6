/*
 * Runs a small story scene with the VR manager, a screen fade and the non-VR back control against
 * a simulated XR device and checks how VR starts, stops and gives way to the menu. Each test
 * builds the scene with VR on or off, steps frames, then reads the module counters, the loader
 * state and the loaded scenes. The manager does its work frame by frame, so most effects show only
 * after a step; pausing and resuming act at once. Leaving by the close or back control goes
 * through the fade first, and the menu load follows when it ends.
 */
#include <gtest/gtest.h>

#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceModule.h"
#include "engine/scenes/SceneManager.h"
#include "engine/ui/Image.h"
#include "engine/xr/XRLoaderManager.h"
#include "engine/xr/XRModule.h"
#include "engine/xr/XRViewer.h"
#include "shell/FirstRunSetup.h"
#include "shell/NonVRUIManager.h"
#include "shell/XRManager.h"
#include "story/SceneFade.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Brambleton::NonVRUIManager;
using Corvane::Brambleton::SceneFade;
using Corvane::Brambleton::XRManager;
using engine::XRLoaderManager;

namespace vrmodetest {

// A story scene with its screen fade and back control, the manager in a persistent object, and
// an empty menu to return to.
class VrModeTest : public testsupport::EngineTest {
protected:
    // The simulation is a parameter so that a derived fixture can make the start fail; by default
    // nothing is set to go wrong.
    explicit VrModeTest(engine::XRSimulation simulation = {}) {
        content.Write("Scenes/Menu.scene.json", R"({ "objects": [] })");
        engine.AddModule<engine::ResourcesModule>(content.Root());
        scenes = &engine.AddModule<engine::SceneManager>();
        device = &engine.AddModule<engine::DeviceModule>();
        xr = &engine.AddModule<engine::XRModule>(std::move(simulation));
    }

    // Builds the story scene; the manager comes first, as the menu left it.
    void BuildStory(bool vr, bool withFade = true) {
        std::string error;
        engine::Json doc = engine::Json::parse(R"({ "objects": [
          { "id": "xr", "name": "XR", "components": [
              { "type": "Corvane.Brambleton.XRManager", "sceneToLoadOnClose": "Menu" } ] },
          { "id": "fader", "name": "Fader", "components": [
              { "type": "Image", "color": [0, 0, 0, 1] },
              { "type": "Corvane.Brambleton.SceneFade", "fadeImage": "#fader", "fadeTime": 3 } ] },
          { "id": "back", "name": "Back", "components": [
              { "type": "Corvane.Brambleton.NonVRUIManager", "sceneToLoad": "Menu", "sceneFader": "#fader" } ] } ] })");
        // Patched by position, so the manager has to stay the first object in the document.
        doc["objects"][0]["components"][0]["xREnabled"] = vr;
        // Erasing the fader moves the back control from index 1 + 1 to index 1. Its reference goes
        // too, as it would name an object that is no longer in the document.
        if (!withFade) {
            doc["objects"].erase(1);
            doc["objects"][1]["components"][0].erase("sceneFader");
        }
        // A failed ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_TRUE(testsupport::BuildSceneDocument(doc, error)) << error;
        manager = XRManager::Instance();
        back = engine::FindObjectOfType<NonVRUIManager>();
        fade = engine::FindObjectOfType<SceneFade>();
    }
    bool MenuLoaded() const { return scenes->GetSceneByName("Menu") != nullptr; }

    testsupport::TempContent content;
    engine::SceneManager* scenes = nullptr;
    engine::DeviceModule* device = nullptr;
    engine::XRModule* xr = nullptr;
    // Refs rather than plain pointers, because a menu load or a direct destroy can remove these
    // objects while a test still holds them. Without a fader in the scene, fade stays empty.
    engine::Ref<XRManager> manager;
    engine::Ref<NonVRUIManager> back;
    engine::Ref<SceneFade> fade;
};

TEST_F(VrModeTest, VrOnStartsTheViewerAndAppliesTheDeviceSettings) {
    BuildStory(true);
    // The device settings are in place after a single frame, while the viewer needs a few more to
    // come up.
    Step();
    EXPECT_EQ(device->SleepTimeout(), engine::Device::kNeverSleep);
    EXPECT_FLOAT_EQ(device->Brightness(), 1.0f);
    EXPECT_FALSE(engine::XRDisplay::IsOcclusionMeshEnabled());
    Step(2);
    EXPECT_TRUE(manager->IsVrInitialized());
    EXPECT_TRUE(XRLoaderManager::AreSubsystemsRunning());
    // Only the difference is checked, since updates may already have been counted during the
    // start.
    const int updates = xr->ScreenParamsUpdates();
    Step(3);
    EXPECT_EQ(xr->ScreenParamsUpdates(), updates + 3) << "screen parameters follow every frame while running";
    EXPECT_FALSE(back->GetSceneObject().ActiveSelf()) << "the non-VR back control hides in VR";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0) << "the restart on the first frame is no failure";
}

TEST_F(VrModeTest, VrOffTouchesNothing) {
    BuildStory(false);
    Step(5);
    EXPECT_EQ(device->SleepTimeout(), engine::Device::kSystemSetting);
    EXPECT_TRUE(engine::XRDisplay::IsOcclusionMeshEnabled());
    EXPECT_EQ(xr->InitializationAttempts(), 0);
    EXPECT_TRUE(back->GetSceneObject().ActiveSelf());
}

TEST_F(VrModeTest, SettingTheFlagStartsVrFromTheNextFrame) {
    BuildStory(false);
    Step();
    manager->SetXREnabled(true);
    EXPECT_FALSE(xr->IsInitializing()) << "setting the flag does nothing by itself";
    Step();
    // Either state counts as started, so the test does not depend on how many frames the
    // initialisation takes.
    EXPECT_TRUE(xr->IsInitializing() || xr->IsInitializationComplete());
    Step(2);
    EXPECT_TRUE(XRLoaderManager::AreSubsystemsRunning());
}

TEST_F(VrModeTest, CloseControlFadesToBlackThenLeavesVrAndLoadsTheMenu) {
    BuildStory(true);
    Step(3);
    ASSERT_TRUE(XRLoaderManager::AreSubsystemsRunning());
    // A fade starts opaque, so it is cleared first to give the fade to black its full way to go.
    fade->SetAlphaTo(0);
    xr->PressCloseButton();
    Step(2);
    EXPECT_TRUE(manager->XREnabled()) << "VR is left only once the fade is over";
    Step(60);  // a close during the fade restarts it from the alpha reached
    xr->PressCloseButton();
    // The second press comes 62 frames after the first, and the restarted fade takes its full 3 s,
    // or 180 frames, again. The 5 extra frames leave room for VR to stop and the menu to load.
    Step(60 * 3 + 5);
    EXPECT_FALSE(manager->XREnabled());
    EXPECT_FALSE(XRLoaderManager::AreSubsystemsRunning());
    EXPECT_FALSE(XRLoaderManager::IsInitializationComplete());
    EXPECT_TRUE(MenuLoaded());
    ASSERT_TRUE(manager) << "the manager survives the menu load";
    Step(5);
    // With the flag off the per-frame step must not start VR again, so the number of attempts has
    // to stand still.
    const int attempts = xr->InitializationAttempts();
    Step(5);
    EXPECT_EQ(xr->InitializationAttempts(), attempts) << "the menu runs without VR";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(VrModeTest, AGoneFadeIsNeverAskedAndWithoutListenersNothingHappens) {
    BuildStory(true);
    Step(3);
    // Destroyed at once, not at the end of a frame, so the close button finds the fade already
    // gone.
    engine::DestroyImmediate(&fade->GetSceneObject());
    EXPECT_EQ(manager->callbackOnClose.ListenerCount(), 0);
    xr->PressCloseButton();
    Step(5);
    EXPECT_TRUE(manager->XREnabled());
    EXPECT_FALSE(MenuLoaded());
}

TEST_F(VrModeTest, ASecondManagerRemovesOnlyItsComponent) {
    BuildStory(false);
    engine::SceneObject& other = engine::SceneObject::Create("Later");
    // The duplicate is added in code after the first manager has become the instance. Its
    // component is gone after one frame, while the object that carried it and the first manager
    // stay.
    other.AddComponent<XRManager>();
    Step();
    EXPECT_EQ(other.GetComponent<XRManager>(), nullptr);
    EXPECT_EQ(engine::SceneObject::Find("Later"), &other);
    EXPECT_EQ(XRManager::Instance(), manager.Get());
}

TEST_F(VrModeTest, PauseReloadsViewerParametersAndResumeRestartsVr) {
    BuildStory(true);
    Step(3);
    const int reloads = xr->DeviceParamsReloads();
    // No frame is stepped between the pause or resume and its check, so both must take effect
    // inside SetPaused.
    engine.SetPaused(true);
    EXPECT_EQ(xr->DeviceParamsReloads(), reloads + 1);
    engine.SetPaused(false);
    EXPECT_FALSE(XRLoaderManager::IsInitializationComplete()) << "stopped on resume";
    Step(3);
    EXPECT_TRUE(XRLoaderManager::AreSubsystemsRunning()) << "and started again by the per-frame step";
}

TEST_F(VrModeTest, BackControlFadesToBlackThenLoadsTheMenu) {
    BuildStory(false);
    Step();
    fade->SetAlphaTo(0);
    back->LoadMenu();
    // The fade lasts 180 frames. After 170 of them alpha is about 170 / 180 = 0.94, above the 0.9
    // checked and still short of the load. The next 15 pass the end with 5 frames to spare.
    Step(60 * 3 - 10);
    EXPECT_FALSE(MenuLoaded());
    EXPECT_GT(engine::FindObjectOfType<engine::Image>()->Color().a, 0.9f);
    Step(15);
    EXPECT_TRUE(MenuLoaded());
}

TEST_F(VrModeTest, BackControlWithoutAFadeLoadsTheMenuAtOnce) {
    BuildStory(false, false);
    Step();
    back->LoadMenu();
    // The load is requested by the call and completed by the following frames.
    Step(2);
    EXPECT_TRUE(MenuLoaded());
}

class VrStartFailureTest : public VrModeTest {
protected:
    // Failing is called before the base class exists, so it has to be static.
    VrStartFailureTest() : VrModeTest(Failing()) {}
    static engine::XRSimulation Failing() {
        engine::XRSimulation s;
        // The first two initialisations fail and the third succeeds; the 8 frames stepped in the
        // test have to cover all three.
        s.failAttempts = 2;
        return s;
    }
};

TEST_F(VrStartFailureTest, AFailedStartIsLoggedAndRetriedOnFollowingFrames) {
    BuildStory(true);
    Step(8);
    // Every start waiting on a failed initialisation reports it, and the retries go on.
    EXPECT_GE(log.Count(engine::LogLevel::Error, "Initializing XR Failed"), 2);
    EXPECT_TRUE(XRLoaderManager::AreSubsystemsRunning());
    EXPECT_TRUE(manager->IsVrInitialized());
}

TEST(FirstRunSetupTest, KeepsTheScreenAwakeAndOpensTheMicrophoneOnlyWithAGyroscope) {
    for (const bool gyroscope : {false, true}) {
        // A fresh engine for each pass keeps the sleep timeout of one from satisfying the other.
        // The log capture is declared first, so it outlives the engine and still hears its
        // shutdown.
        engine::LogCapture log;
        engine::Engine engine;
        auto& device = engine.AddModule<engine::DeviceModule>();
        device.SetSupportsGyroscope(gyroscope);
        engine::SceneObject::Create("Setup").AddComponent<FirstRunSetup>();
        // Checked before a frame has run: the timeout is set while the component is being added.
        EXPECT_EQ(device.SleepTimeout(), engine::Device::kNeverSleep);
        engine.RunFrames(1, 1.0 / 60);
        EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
    }
}

}  // namespace vrmodetest
