#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation/AnimationModule.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"
#include "story/ExternalAnimationEventManager.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Brambleton::ExternalAnimationEventManager;

namespace relaytest {

// Writes down what the relay calls, as "Mark(v)@frame" with frames counted from the build.
class RelayProbe : public engine::Component {
    REFLECTED_TYPE(RelayProbe);

public:
    static std::int64_t& Origin() {
        static std::int64_t origin = 0;
        return origin;
    }
    std::vector<std::string> heard;
    void Mark(int value) { Note("Mark(" + std::to_string(value) + ")"); }
    void Say(const std::string& text) { Note("Say(" + text + ")"); }
    void Note(const std::string& what) {
        heard.push_back(what + "@" + std::to_string(engine::Time::FrameCount() - Origin()));
    }
};

REGISTER_COMPONENT(RelayProbe, "Tests.RelayProbe") {
    type.Operation("Mark", &RelayProbe::Mark).Operation("Say", &RelayProbe::Say);
}

// A character playing a 1 s looping clip at 30 frames a second, with the relay beside its Animator.
class AnimationEventRelayTest : public testsupport::EngineTest {
protected:
    AnimationEventRelayTest() {
        content.Write("Animations/Loop.anim.json", R"({ "length": 1, "frameRate": 30, "loop": true })");
        content.Write(
            "Controllers/Relay.controller.json",
            R"({ "layers": [ { "states": [ { "name": "Loop", "clip": "Animations/Loop", "loop": true } ] } ] })");
        engine.AddModule<engine::ResourcesModule>(content.Root());
        engine.AddModule<engine::AnimationModule>();
    }

    // One point per (frame, mark) pair on `clip`, in the order given.
    RelayProbe& Build(const std::vector<std::pair<std::string, std::pair<int, int>>>& points,
                      bool withNotification = false) {
        engine::Json list = engine::Json::array();
        for (const auto& [clip, at] : points) {
            list.push_back({{"AnimationName", clip},
                            {"Frame", at.first},
                            {"Event", {{{"call", "#relay/Tests.RelayProbe.Mark"}, {"arg", at.second}}}}});
        }
        engine::Json relay = {{"type", "Corvane.Brambleton.ExternalAnimationEventManager"},
                              {"_points", list}};
        if (withNotification) relay["_event"] = {{{"call", "#relay/Tests.RelayProbe.Say"}}};
        const engine::Json document = {{"objects",
                                        {{{"id", "relay"},
                                          {"name", "Raccoon"},
                                          {"components",
                                           {{{"type", "Animator"}, {"controller", "Controllers/Relay"}},
                                            {{"type", "Tests.RelayProbe"}},
                                            relay}}}}}};
        RelayProbe::Origin() = engine::Time::FrameCount();
        std::string error;
        EXPECT_TRUE(testsupport::BuildSceneDocument(document, error)) << error;
        return *engine::SceneObject::Find("Raccoon")->GetComponent<RelayProbe>();
    }

    testsupport::TempContent content;
};

TEST_F(AnimationEventRelayTest, PointsFireOnTheFramesTheClipIsAtSortedAndOncePerFrame) {
    RelayProbe& probe = Build({{"Loop", {20, 20}},
                               {"Loop", {10, 10}},
                               {"Loop", {5, 5}},
                               {"Loop", {5, 55}},    // same frame as the one before: never fires
                               {"Loop", {45, 45}},   // the second pass's frame 15
                               {"Jump", {0, 99}}});  // a clip that never plays
    std::vector<std::string> told;
    auto* relay = engine::SceneObject::Find("Raccoon")->GetComponent<ExternalAnimationEventManager>();
    relay->Event +=
        [&told](const std::string& clip, int frame) { told.push_back(clip + ":" + std::to_string(frame)); };
    Step(120);
    // In game frame n the clip has advanced n - 1 steps of 1/60 s: animation frame F shows in game
    // frames 2F + 1 and 2F + 2, at 60 game frames a second against the clip's 30.
    EXPECT_EQ(probe.heard,
              (std::vector<std::string>{"Mark(5)@11", "Mark(5)@12", "Mark(10)@21", "Mark(10)@22",
                                        "Mark(20)@41", "Mark(20)@42", "Mark(45)@91", "Mark(45)@92"}));
    EXPECT_EQ(told.size(), 8u);
    EXPECT_EQ(told.back(), "Loop:45");
}

TEST_F(AnimationEventRelayTest, AFrameCrossedByALongGameFrameDoesNotFire) {
    RelayProbe& probe = Build({{"Loop", {5, 5}}, {"Loop", {7, 7}}}, true);
    engine.RunFrames(8, 0.125);  // 3.75 animation frames a game frame: 0, 3, 7, 11, ...
    EXPECT_EQ(probe.heard, (std::vector<std::string>{"Say(Loop)@3", "Mark(7)@3"}));
}

TEST_F(AnimationEventRelayTest, WithoutAnAnimatorNothingFiresAndItSaysWhy) {
    engine::SceneObject& lone = engine::SceneObject::Create("Lone");
    testsupport::AddAuthored<ExternalAnimationEventManager>(
        lone, "Corvane.Brambleton.ExternalAnimationEventManager",
        engine::Json::parse(R"({ "_points": [ { "AnimationName": "Loop", "Frame": 0 } ] })"));
    Step(5);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no Animator on this object"), 1);
}

}  // namespace relaytest
