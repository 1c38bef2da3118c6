/*
 * Runs simulated gazes at 60 frames per second against LookTriggeredHighlight and
 * LookTriggeredTimer and checks what they light up and which events they fire. The highlight tests
 * share a fixture whose object draws with a known material, and each begins with one Step so that
 * Start can attach the handlers before OnLookingAt is called. Effects are read from two places:
 * the renderer's own material and a Recorder that counts the pings of authored events. A frame
 * reports the gaze time from before its own delta is added, so expected times lag the frame count
 * by one.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "gaze/LookTriggeredHighlight.h"
#include "gaze/LookTriggeredTimer.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::LookableObject;
using Corvane::Brambleton::LookTriggeredHighlight;
using Corvane::Brambleton::LookTriggeredTimer;
using engine::SceneObject;

namespace dwelltest {

// Sets authored fields the way a scene file does; "#self" names the component's own object.
template <class T>
void Set(T& component, const char* field, const engine::Json& value) {
    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
    // calling test.
    std::string error;
    ASSERT_TRUE(testsupport::SetFields(component, engine::Json{{field, value}}, error)) << error;
}

// One authored event that pings the recorder on the same object.
const engine::Json kPing = engine::Json::parse(R"([ { "EventToFire": [ { "call": "#self/Tests.Recorder.Ping" } ] } ])");

class DwellTest : public testsupport::EngineTest {
protected:
    DwellTest() {
        shared = engine::Material::Create(nullptr);
        // 9 lies outside the 1..5 range the highlight writes, so reading it back proves that
        // nothing has touched the value.
        shared->SetFloat(LookTriggeredHighlight::ShaderEmissionIntensityName, 9);
        SceneObject& object = SceneObject::Create("Next");
        object.AddComponent<engine::MeshRenderer>().SetSharedMaterial(shared.get());
        highlight = &object.AddComponent<LookTriggeredHighlight>();
    }

    // Reads through GetMaterial, which gives the renderer's own copy once Start has run; looking
    // at shared instead would miss the highlight's changes.
    engine::Material& Lit() { return *object().GetComponent<engine::MeshRenderer>()->GetMaterial(); }
    SceneObject& object() { return highlight->GetSceneObject(); }
    float Emission() { return Lit().GetFloat(LookTriggeredHighlight::ShaderEmissionIntensityName); }
    float Saturation() { return Lit().GetFloat(LookTriggeredHighlight::ShaderSaturationName); }

    std::unique_ptr<engine::Material> shared;
    LookTriggeredHighlight* highlight = nullptr;
};

TEST_F(DwellTest, RampsThenFiresActivationEveryFrameFromTheThreshold) {
    auto& recorder = object().AddComponent<testsupport::Recorder>();
    Set(*highlight, "OnHighlightCompletelyVisible", kPing);
    Step();  // Start attaches the handlers and takes the material copy
    EXPECT_FLOAT_EQ(Lit().GetFloat(LookTriggeredHighlight::ShaderFresnelName), 3.5f);
    EXPECT_NE(&Lit(), shared.get()) << "its own copy; the shared material stays as it was";
    EXPECT_FLOAT_EQ(shared->GetFloat(LookTriggeredHighlight::ShaderEmissionIntensityName), 9.0f);
    highlight->OnLookingAt();
    std::vector<float> emission;
    std::vector<int> pings;
    std::vector<float> reported;  // the gaze time each frame reports (before the frame adds its delta)
    for (int frame = 1; frame <= 60; ++frame) {
        reported.push_back(highlight->Timer());
        Step();
        emission.push_back(Emission());
        pings.push_back(recorder.pings);
    }
    // The reported time in frame n of the gaze is (n-1)/60; emission = t / 0.8 * 5 within 1..5.
    EXPECT_FLOAT_EQ(emission[0], 1.0f);
    // Index 24 is frame 25, which reports 24/60 = 0.4 s: 0.4 / 0.8 * 5 = 2.5.
    EXPECT_NEAR(emission[24], 24.0f / 60 / 0.8f * 5, 1e-4);
    EXPECT_FLOAT_EQ(emission[59], 5.0f);
    EXPECT_FLOAT_EQ(Saturation(), 2.0f);
    for (std::size_t i = 0; i < pings.size(); ++i) {
        // The recorder counts up over the whole gaze, so the difference to the previous frame
        // tells whether this frame fired.
        const int fired = pings[i] - (i == 0 ? 0 : pings[i - 1]);
        EXPECT_EQ(fired, reported[i] >= 0.8f ? 1 : 0) << "frame " << i + 1 << ", reported " << reported[i];
    }
    // 0.8 s is 48/60, first reported in frame 49, which leaves 12 firing frames out of 60. The
    // limit is 11 because the summed float deltas may reach the threshold one frame late.
    EXPECT_GE(pings.back(), 11) << "once per frame from about 0.8 s of gaze on";
    highlight->OnStoppedLooking();
    EXPECT_FLOAT_EQ(Emission(), 1.0f) << "the glow drops at once";
    EXPECT_FLOAT_EQ(Saturation(), 1.0f);
}

TEST_F(DwellTest, FireOnceActivationFiresOnceAcrossGazes) {
    auto& recorder = object().AddComponent<testsupport::Recorder>();
    engine::Json once = kPing;
    once[0]["fireOnce"] = true;
    Set(*highlight, "OnHighlightCompletelyVisible", once);
    Step();
    for (int gaze = 0; gaze < 2; ++gaze) {
        highlight->OnLookingAt();
        // Both gazes last until a reported 59/60 s, past the 0.8 s threshold, so without fireOnce
        // the second one would ping again.
        Step(60);
        highlight->OnStoppedLooking();
        Step();
    }
    EXPECT_EQ(recorder.pings, 1);
}

TEST_F(DwellTest, ADisabledHighlightStaysDarkButStillResets) {
    auto& recorder = object().AddComponent<testsupport::Recorder>();
    Set(*highlight, "OnHighlightStartsBeingVisible", kPing);
    Set(*highlight, "OnHighlightDisable", kPing);
    highlight->isHighlightEnabled = false;
    Step();
    highlight->OnLookingAt();
    Step(60);
    EXPECT_FALSE(highlight->IsHighlightOn());
    EXPECT_FLOAT_EQ(Emission(), 9.0f) << "nothing lights up";
    // The reset writes the unlit values even though the highlight never came on, which is why the
    // emission moves from 9 to 1.
    highlight->OnStoppedLooking();
    EXPECT_FLOAT_EQ(Emission(), 1.0f) << "ending the gaze resets to the unlit values";
    EXPECT_EQ(recorder.pings, 0) << "and fires nothing";
}

TEST_F(DwellTest, RampsKeepGoingPastTheThresholdWithAHigherStart) {
    // The slope is the full emission divided by the start: 5 / 1 = 5 in the ramp test above, 5 / 2
    // = 2.5 here. The ramp therefore needs 1.6 s to reach 5 and must not stop at the 0.8 s
    // threshold.
    Set(*highlight, "startingEmission", 2);
    Step();
    highlight->OnLookingAt();
    Step(39);  // reported time 38/60 = 0.633 s: raw 2.5 * t / 0.8 = 1.98, clamped to 2
    EXPECT_FLOAT_EQ(Emission(), 2.0f);
    Step(60);  // reported time 98/60 = 1.633 s: past 1.6 s, clamped to 5
    EXPECT_FLOAT_EQ(Emission(), 5.0f);
}

TEST(LookTriggeredTimerTest, EventsFireFromTheirTimeEachFrameAndRestartAfterAnInterruption) {
    testsupport::Journal journal;
    engine::Engine engine;
    SceneObject& object = SceneObject::Create("Timer");
    auto& timer = object.AddComponent<LookTriggeredTimer>();
    auto& recorder = object.AddComponent<testsupport::Recorder>();
    engine::ReadContext context;
    // Every reference resolves to the one object, so "#t" in the events finds the recorder that
    // sits beside the timer.
    context.findObject = [&](std::string_view) { return &object; };
    const engine::Json events = engine::Json::parse(R"([
        { "time": 0, "EventToFire": [ { "call": "#t/Tests.Recorder.Ping" } ] },
        { "time": 1.5, "EventToFire": [ { "call": "#t/Tests.Recorder.SetValue", "arg": 1 } ] } ])");
    ASSERT_TRUE(timer.Type()->FindField("OnLookAtTimeEvent")->read(static_cast<engine::Object*>(&timer), events, context))
        << context.Error();
    engine.Step(1.0 / 60);
    timer.OnLookingAt();
    // The event at time 0 fires in all 84 frames, the first included, while 1.38 s stays short of
    // the 1.5 s event.
    engine.RunFrames(84);  // reported times 0 .. 83/60 = 1.38 s
    EXPECT_EQ(recorder.pings, 84);
    EXPECT_EQ(recorder.lastValue, 0);
    timer.OnStoppedLooking();
    engine.Step(1.0 / 60);
    timer.OnLookingAt();  // starts again from 0
    float reported = 0;
    int frames = 0;
    // The cap of 200 frames ends the loop if the event never fires; the checks below then fail
    // instead of the test hanging.
    while (recorder.lastValue == 0 && frames < 200) {
        // Taken before the Step because that is the time the coming frame reports to the events.
        reported = timer.Timer();
        engine.Step(1.0 / 60);
        ++frames;
    }
    EXPECT_EQ(recorder.lastValue, 1);
    EXPECT_GE(reported, 1.5f) << "fires on the first frame reporting 1.5 s";
    // One frame earlier the time was still below 1.5 s, so no eligible frame was skipped.
    EXPECT_LT(reported - 1.0f / 60, 1.5f);
    // Had the first gaze's 84 frames been kept, about 7 more would do; from 0 it takes about 91.
    EXPECT_GT(frames, 85) << "the interrupted gaze does not count";
}

}  // namespace dwelltest
