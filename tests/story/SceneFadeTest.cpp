/*
 * Drives the fade image's alpha at 60 frames a second and checks how a fade starts, ends, is
 * interrupted or is cut short, and when its callback runs. The fixture holds the component back
 * before its Awake, so each test wakes it first.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "story/SceneFade.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::SceneFade;
using engine::SceneObject;

namespace scenefadetest {

class SceneFadeTest : public testsupport::EngineTest {
protected:
    SceneFadeTest() {
        SceneObject& object = SceneObject::Create("Fader");
        image = &object.AddComponent<engine::Image>();
        // Transparent to begin with, so an alpha of 1 after waking can only come from the
        // component.
        image->SetColor(engine::Color(0, 0, 0, 0));
        // The image is set before Awake, as a scene file does.
        engine::World::BuildScope scope(engine::World::Current());
        fade = static_cast<SceneFade*>(object.AddComponent(*engine::TypeRegistry::Find("Corvane.Brambleton.SceneFade")));
        std::string error;
        EXPECT_TRUE(testsupport::SetFields(*fade, engine::Json{{"fadeImage", "#fader"}}, error)) << error;
    }
    // Ends the build that the constructor left open, which lets Awake run with the image already
    // set.
    void Wake() { engine::World::Current().FinishBuild(fade->GetSceneObject()); }
    float Alpha() const { return image->Color().a; }

    engine::Image* image = nullptr;
    SceneFade* fade = nullptr;
};

TEST_F(SceneFadeTest, StartsOpaqueAndFadesLinearlyStoppingShortOfTheTarget) {
    Wake();
    EXPECT_FLOAT_EQ(Alpha(), 1.0f) << "opaque before the first frame";
    bool called = false;
    fade->FadeToTransparent([&] { called = true; }, 1.0f);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f) << "the first step writes the starting alpha";
    Step(30);
    EXPECT_NEAR(Alpha(), 0.5f, 0.02f);
    // 70 frames in all for a 60 frame fade. The last alpha written lies within one step of the
    // target, at most about 1 / 60 = 0.017, hence the limit of 0.02.
    Step(40);
    EXPECT_TRUE(called);
    EXPECT_GT(Alpha(), 0.0f) << "the routine does not write the target itself";
    EXPECT_LT(Alpha(), 0.02f);
    EXPECT_EQ(image->Color().r, 0.0f) << "only alpha changes";
}

TEST_F(SceneFadeTest, ANewFadeInterruptsTheRunningOneWithoutItsCallback) {
    Wake();
    bool firstCalled = false;
    bool secondCalled = false;
    fade->FadeToTransparent([&] { firstCalled = true; }, 1.0f);
    Step(30);
    const float reached = Alpha();
    fade->FadeToBlack([&] { secondCalled = true; }, 1.0f);
    Step(30);
    // With about 0.5 reached, half of the new fade adds half of what is left: 0.5 + 0.5 * 0.5 =
    // 0.75.
    EXPECT_NEAR(Alpha(), reached + (1 - reached) * 0.5f, 0.03f) << "continues from the alpha reached, full duration";
    Step(40);
    EXPECT_FALSE(firstCalled);
    EXPECT_TRUE(secondCalled);
}

TEST_F(SceneFadeTest, SetAlphaClampsAndStopsAFade) {
    Wake();
    bool called = false;
    fade->FadeToTransparent([&] { called = true; }, 1.0f);
    fade->SetAlphaTo(2);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    fade->SetAlphaTo(-1);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    // Runs past the 60 frames the fade would have needed, so a fade still alive would have called
    // back or moved alpha.
    Step(90);
    EXPECT_FALSE(called);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
}

TEST_F(SceneFadeTest, AFadeOfNoLengthCallsBackAtOnce) {
    Wake();
    bool called = false;
    auto handle = fade->FadeToBlack([&] { called = true; }, 0.0f);
    // The callback runs inside the call itself, before the handle is returned and without a step.
    EXPECT_TRUE(called);
    EXPECT_FALSE(handle.IsRunning());
}

}  // namespace scenefadetest
