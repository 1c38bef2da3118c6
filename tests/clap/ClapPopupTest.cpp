/*
 * Drives a ClapPopup frame by frame on a small hand-built panel and checks what it does to the
 * panel's alpha and raycast blocking, the frame's scale and the hands' sprite. A test asks for a
 * change with Show or InstantShow, steps the engine, then reads the result back from those
 * components as well as from the popup's own flags. Times turn into steps at 60 a second, so 0.1 s
 * is 6 steps, and the expected frame numbers rest on that rate. The cases cover showing, hiding,
 * requests that arrive in mid-fade, and a popup that is disabled or has nothing to cycle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clap/ClapPopup.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"
#include "toolkit/tweens/TweenAlpha.h"

using Corvane::Brambleton::ClapPopup;
using engine::SceneObject;
using engine::Vector3;

namespace clappopuptest {

// A hidden panel (alpha 0) with its popup frame and the clapping hands, and three one-pixel frames.
class ClapPopupTest : public testsupport::EngineTest {
protected:
    ClapPopupTest() {
        // The frames differ in their red value, 0, 80 and 160, and have to be on disk before
        // Resources::Load asks for them below.
        for (int i = 0; i < 3; ++i) {
            engine::Texture2D pixel(1, 1);
            pixel.SetPixel32(0, 0, {static_cast<std::uint8_t>(80 * i), 0, 0, 255});
            const std::vector<std::uint8_t> png = pixel.EncodeToPNG();
            content.Write("Art/Clap" + std::to_string(i) + ".png", std::string(png.begin(), png.end()));
        }
        engine.AddModule<engine::ResourcesModule>(content.Root());
        SceneObject& panel = SceneObject::Create("Popup");
        group = &panel.AddComponent<engine::PanelGroup>();
        group->SetAlpha(0);
        group->SetBlocksRaycasts(false);
        SceneObject& frameObject = SceneObject::Create("Frame");
        frameObject.GetTransform().SetParent(&panel.GetTransform());
        frame = &frameObject.AddComponent<engine::Image>();
        SceneObject& handsObject = SceneObject::Create("Hands");
        handsObject.GetTransform().SetParent(&panel.GetTransform());
        hands = &handsObject.AddComponent<engine::Image>();
        // The references name the objects Hands and Frame, so both are created before the popup is
        // authored.
        popup = &testsupport::AddAuthored<ClapPopup>(panel, "Corvane.Brambleton.ClapPopup",
                                                     engine::Json::parse(R"({
            "clapImage": "#Hands", "popupImage": "#Frame",
            "animationSequence": [ "Art/Clap0", "Art/Clap1", "Art/Clap2" ] })"));
        // Loaded by the same paths as animationSequence. Shown compares pointers, so it relies on
        // Load giving out the same sprite object that the popup holds for a path.
        for (int i = 0; i < 3; ++i)
            sprites.push_back(engine::Resources::Load<engine::Sprite>("Art/Clap" + std::to_string(i)));
    }

    Vector3 FrameScale() const { return frame->GetSceneObject().GetTransform().LocalScale(); }
    // The index of the hands' sprite in the sequence; -1 for another one.
    int Shown() const {
        for (std::size_t i = 0; i < sprites.size(); ++i)
            if (sprites[i] == hands->Sprite()) return static_cast<int>(i);
        return -1;
    }
    // Steps `frames` frames and returns the frames (counted from 1) at which the hands changed.
    std::vector<int> SpriteChanges(int frames) {
        // Each step is compared with the one before it, starting from the sprite found on entry,
        // so a change made before the call is not counted.
        std::vector<int> at;
        engine::Sprite* last = hands->Sprite();
        for (int i = 1; i <= frames; ++i) {
            Step();
            if (hands->Sprite() != last) at.push_back(i);
            last = hands->Sprite();
        }
        return at;
    }

    testsupport::TempContent content;
    engine::PanelGroup* group = nullptr;
    engine::Image* frame = nullptr;
    engine::Image* hands = nullptr;
    ClapPopup* popup = nullptr;
    std::vector<engine::Sprite*> sprites;
};

TEST_F(ClapPopupTest, ShowingAHiddenPanelStretchesTheFrameFadesInAndCyclesTheHands) {
    Step();
    popup->Show(true);
    EXPECT_EQ(FrameScale(), Vector3::Zero) << "the frame starts from nothing";
    EXPECT_TRUE(group->BlocksRaycasts()) << "during the fade";
    Vector3 tallest = Vector3::Zero;
    int tallestFrame = 0;
    std::vector<float> alphas;
    // 40 steps run past both ends: the frame settles after 0.25 + 0.2 = 0.45 s, step 27, and the
    // fade is complete at 0.6 s, step 36.
    for (int i = 1; i <= 40; ++i) {
        Step();
        alphas.push_back(group->Alpha());
        // Strictly greater, so a peak held for several steps is dated by its first one. 0.25 s is
        // step 15, and the range checked below leaves one step either way.
        if (FrameScale().y > tallest.y) {
            tallest = FrameScale();
            tallestFrame = i;
        }
        if (i == 6) {
            EXPECT_GT(FrameScale().y, 0.0f);
            EXPECT_LT(FrameScale().y, 2.5f) << "0.1 s in, on its way";
        }
    }
    EXPECT_NEAR(tallest.x, 0.25f, 1e-4) << "tall and thin";
    EXPECT_NEAR(tallest.y, 2.5f, 1e-4);
    EXPECT_NEAR(tallest.z, 1.0f, 1e-4);
    EXPECT_GE(tallestFrame, 14) << "the stretch takes 0.25 s";
    EXPECT_LE(tallestFrame, 16) << "the stretch takes 0.25 s";
    EXPECT_EQ(FrameScale(), Vector3::One) << "and settles at full size 0.2 s later";
    for (std::size_t i = 1; i < alphas.size(); ++i)
        EXPECT_GE(alphas[i], alphas[i - 1]) << "frame " << i + 1;
    // alphas[0] is the value after step 1, so index 17 is step 18, or 0.3 s, and index 36 is step
    // 37, just past the end of the fade.
    EXPECT_GT(alphas[17], 0.1f);
    EXPECT_LT(alphas[17], 0.9f) << "0.3 s in, half way";
    EXPECT_FLOAT_EQ(alphas[36], 1.0f) << "0.6 s: fully shown";
    EXPECT_TRUE(group->BlocksRaycasts());
    EXPECT_FALSE(popup->IsFading());
    EXPECT_TRUE(popup->IsAnimatingImage());

    // 60 steps have room for about five changes. Only the gaps between them are compared, because
    // the cycle is already under way when the counting starts.
    const std::vector<int> changes = SpriteChanges(60);
    ASSERT_GE(changes.size(), 4u);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_EQ(changes[i] - changes[i - 1], 12) << "every 0.2 s";
}

TEST_F(ClapPopupTest, TheHandsGoThroughTheSequenceInOrderAndWrapAround) {
    hands->SetSprite(nullptr);
    // Making the panel fully shown first means that Show starts the hands without a fade. Reading
    // them once per 12 steps, the length of one sprite, then gives one entry for each change.
    popup->InstantShow(true);
    popup->Show(true);
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        Step(12);
        order.push_back(Shown());
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1}))
        << "a sprite not in the list is followed by the first";
}

TEST_F(ClapPopupTest, ShowingAShownPanelOnlyRestartsTheHands) {
    popup->InstantShow(true);
    // Half size is neither the zero a pop starts from nor the full size it ends at, so a pop would
    // be noticed.
    frame->GetSceneObject().GetTransform().SetLocalScale(Vector3(0.5f, 0.5f, 0.5f));
    popup->Show(true);
    EXPECT_FALSE(popup->IsFading());
    EXPECT_TRUE(popup->IsAnimatingImage());
    Step(30);
    EXPECT_EQ(FrameScale(), Vector3(0.5f, 0.5f, 0.5f)) << "no pop: the frame is left as it is";
    EXPECT_EQ(group->Alpha(), 1.0f);
    EXPECT_NE(Shown(), -1);
}

TEST_F(ClapPopupTest, AHideRequestDuringTheFadeInIsDropped) {
    popup->Show(true);
    // 10 steps are about 0.17 s into the 0.6 s fade. A hide that was merely put off until the fade
    // ended at step 36 would have pulled alpha below 1 by step 50.
    Step(10);
    popup->Show(false);
    Step(40);
    EXPECT_EQ(group->Alpha(), 1.0f);
    EXPECT_TRUE(group->BlocksRaycasts());
    EXPECT_EQ(FrameScale(), Vector3::One);
    EXPECT_TRUE(popup->IsAnimatingImage());
}

TEST_F(ClapPopupTest, HidingAShownPanelFadesItOutAndStopsTheHands) {
    popup->Show(true);
    Step(40);
    popup->Show(false);
    EXPECT_EQ(FrameScale(), Vector3::One) << "the frame shrinks from full size";
    EXPECT_TRUE(group->BlocksRaycasts()) << "during the fade";
    // 20 steps land inside the fade out and 40 lie past its end. The hands and the raycast
    // blocking last until the fade is over, not just until the request.
    Step(20);
    EXPECT_GT(group->Alpha(), 0.0f);
    EXPECT_TRUE(popup->IsAnimatingImage()) << "the hands move while the panel fades";
    Step(20);
    EXPECT_EQ(group->Alpha(), 0.0f);
    EXPECT_FALSE(group->BlocksRaycasts());
    EXPECT_EQ(FrameScale(), Vector3::Zero);
    EXPECT_FALSE(popup->IsAnimatingImage());
    // 30 steps span more than two sprite lengths of 12, so hands still running would be caught.
    EXPECT_TRUE(SpriteChanges(30).empty());
    popup->Show(false);
    EXPECT_FALSE(popup->IsFading()) << "already hidden: nothing to do";
}

TEST_F(ClapPopupTest, InstantShowJumpsAndStopsEverything) {
    struct Case {
        const char* name;
        bool fadeFirst;  // a fade in is under way when InstantShow comes
        bool show;
    };
    for (const Case c : {Case{"show a hidden panel", false, true}, Case{"hide during a fade in", true, false},
                         Case{"show during a fade in", true, true}}) {
        // Returns to a hidden panel with no routine running, so that one case does not affect the
        // next. The frame's scale and the hands' sprite are not reset, which is why both are read
        // afresh just before the call under test.
        popup->InstantShow(false);
        if (c.fadeFirst) {
            popup->Show(true);
            Step(10);
        }
        const engine::Sprite* before = hands->Sprite();
        const Vector3 scale = FrameScale();
        popup->InstantShow(c.show);
        EXPECT_EQ(group->Alpha(), c.show ? 1.0f : 0.0f) << c.name;
        EXPECT_EQ(group->BlocksRaycasts(), c.show) << c.name;
        EXPECT_EQ(FrameScale(), scale) << c.name << ": the frame's scale is not touched";
        EXPECT_FALSE(popup->IsFading()) << c.name;
        EXPECT_FALSE(popup->IsAnimatingImage()) << c.name;
        // A full second outlasts the 0.6 s fade and five sprite lengths, so a routine left running
        // would show in alpha or in the hands.
        Step(60);
        EXPECT_EQ(group->Alpha(), c.show ? 1.0f : 0.0f) << c.name << ": the fade under way does not undo it";
        EXPECT_EQ(hands->Sprite(), before) << c.name << ": the hands stand still";
    }
}

TEST_F(ClapPopupTest, ADisabledPopupStopsItsRoutinesAndAnEmptySequenceOnlyWarns) {
    popup->Show(true);
    Step(5);
    // The hands would otherwise cycle for as long as the panel is shown, so IsAnimatingImage
    // turning false can be put down to the disabling.
    popup->SetEnabled(false);
    Step(60);
    EXPECT_FALSE(popup->IsFading());
    EXPECT_FALSE(popup->IsAnimatingImage());

    SceneObject& bare = SceneObject::Create("Bare");
    bare.AddComponent<engine::PanelGroup>().SetAlpha(0);
    SceneObject& image = SceneObject::Create("BareHands");
    image.GetTransform().SetParent(&bare.GetTransform());
    image.AddComponent<engine::Image>();
    // Neither popupImage nor animationSequence is set. The warning is expected once over 60 steps,
    // not once per sprite length.
    auto& empty = testsupport::AddAuthored<ClapPopup>(
        bare, "Corvane.Brambleton.ClapPopup", engine::Json::parse(R"({ "clapImage": "#BareHands" })"));
    empty.Show(true);
    Step(60);
    EXPECT_EQ(bare.GetComponent<engine::PanelGroup>()->Alpha(), 1.0f) << "it fades in without a frame to pop";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "has no sprites in animationSequence"), 1);
}

}  // namespace clappopuptest
