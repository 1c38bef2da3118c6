/*
 * Checks how panel groups on nested objects combine their alpha, interactable and raycast-blocking
 * switches into what a control at the bottom of the tree ends up with. The fixture builds the
 * chain on a UiScene canvas. Each test then changes the groups through their setters and reads the
 * outcome from the static Effective queries, from the button and its image, or from raycasts and
 * submits sent through the scene. The button's own settings stay apart from what the groups above
 * it impose.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UiScene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "support/EngineFixture.h"

using engine::PanelGroup;
using engine::SceneObject;
using testing::ElementsAre;
using testing::IsEmpty;
using uitest::kCentre;
using uitest::UiScene;

namespace {

// Panel > Popup > Frame > Close (a button): a group on each of the first three.
class PanelGroupTest : public testsupport::EngineTest {
protected:
    PanelGroupTest() : ui(engine) {
        panel = &UiScene::Element("Panel", *ui.canvasObject, {0, 0}, {800, 600});
        popup = &UiScene::Element("Popup", *panel, {0, 0}, {400, 400});
        frame = &UiScene::Element("Frame", *popup, {0, 0}, {300, 300});
        panelGroup = &panel->AddComponent<PanelGroup>();
        popupGroup = &popup->AddComponent<PanelGroup>();
        frameGroup = &frame->AddComponent<PanelGroup>();
        close = &UiScene::Add<engine::Button>("Close", *frame, {0, 0}, {100, 50});
        closeImage = &close->GetSceneObject().AddComponent<engine::Image>();
        close->onClick.AddListener([this] { ++clicks; });
    }
    UiScene ui;
    SceneObject *panel, *popup, *frame;
    PanelGroup *panelGroup, *popupGroup, *frameGroup;
    engine::Button* close;
    engine::Image* closeImage;
    int clicks = 0;
};

TEST_F(PanelGroupTest, AlphasMultiplyDownTheTreeUntilAGroupIgnoresItsParents) {
    // The factors multiply from the button upwards: 0.8 * 0.5 * 0.5 = 0.2. The popup sees only its
    // own group and the panel's, 0.5 * 0.5 = 0.25, since the frame's 0.8 lies below it.
    panelGroup->SetAlpha(0.5f);
    popupGroup->SetAlpha(0.5f);
    frameGroup->SetAlpha(0.8f);
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(close->GetSceneObject()), 0.2f);
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(*popup), 0.25f);
    closeImage->SetColor({1, 1, 1, 0.5f});
    EXPECT_FLOAT_EQ(closeImage->EffectiveColor().a, 0.1f) << "the image's own alpha counts too";

    // The ignoring group still counts itself: its 0.8 stays and only the two factors of 0.5 above
    // it drop out.
    frameGroup->SetIgnoreParentGroups(true);
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(close->GetSceneObject()), 0.8f);
    // Disabling the frame's group takes away its ignore switch along with its alpha, so the popup
    // and the panel count again: 0.5 * 0.5 = 0.25.
    frameGroup->SetEnabled(false);
    EXPECT_FLOAT_EQ(PanelGroup::EffectiveAlpha(close->GetSceneObject()), 0.25f)
        << "a disabled group does not count";
    popupGroup->SetAlpha(3);
    EXPECT_FLOAT_EQ(popupGroup->Alpha(), 1);
}

TEST_F(PanelGroupTest, InteractableAndHitTestSwitchesApplyToTheWholeSubtree) {
    struct Case {
        const char* what;
        bool panelInteractable, panelBlocks, frameIgnoresParents;
        bool interactable, hit;
    };
    const std::vector<Case> cases = {
        {"all on", true, true, false, true, true},
        {"panel not interactable", false, true, false, false, true},
        {"panel lets hits through", true, false, false, true, false},
        {"both off", false, false, false, false, false},
        {"frame ignores the panel", false, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case sets all three switches, so none depends on what the case before it left
        // behind.
        panelGroup->SetInteractable(c.panelInteractable);
        panelGroup->SetBlocksRaycasts(c.panelBlocks);
        frameGroup->SetIgnoreParentGroups(c.frameIgnoresParents);
        EXPECT_EQ(PanelGroup::EffectiveInteractable(close->GetSceneObject()), c.interactable);
        EXPECT_EQ(PanelGroup::EffectiveBlocksRaycasts(close->GetSceneObject()), c.hit);
        EXPECT_EQ(close->IsInteractable(), c.interactable);
        EXPECT_TRUE(close->Interactable()) << "the button's own switch stays on";
        // Being hit and being interactable are independent: in the second case the ray still finds
        // Close although the button takes no input.
        if (c.hit) {
            EXPECT_THAT(ui.HitsAt(kCentre), ElementsAre("Close"));
        } else {
            EXPECT_THAT(ui.HitsAt(kCentre), IsEmpty());
        }
    }
}

TEST_F(PanelGroupTest, AButtonUnderANonInteractableGroupTakesTheSubmitButDoesNotClick) {
    ASSERT_TRUE(ui.events->Submit(close->GetSceneObject()));
    EXPECT_EQ(clicks, 1);
    popupGroup->SetInteractable(false);
    EXPECT_TRUE(ui.events->Submit(close->GetSceneObject())) << "the submit is delivered";
    EXPECT_EQ(clicks, 1) << "the button itself refuses it";
    // The switch was changed on a group and not on the button, so a frame is run before the
    // button's state and tint are read.
    Step();
    EXPECT_EQ(close->CurrentSelectionState(), engine::SelectionState::Disabled);
    EXPECT_EQ(closeImage->Tint(), close->Colors().disabledColor) << "the tint follows the groups";
}

}  // namespace
