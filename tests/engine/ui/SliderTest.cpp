/*
 * Checks how a slider keeps its value within its limits, whom it tells about changes, and how a
 * pointer sets it. The fixture's listener appends each reported value to changes, and the tests
 * compare that list with what should have been heard. Values arrive by three routes: the setters,
 * pointer events sent through the scene, and fields written by reflection as when authored data is
 * read. The last route must correct a bad value without calling the listeners.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UiScene.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "support/EngineFixture.h"

using engine::Slider;
using testing::ElementsAre;
using testing::IsEmpty;
using uitest::kCentre;
using uitest::UiScene;

namespace {

// A 400 x 40 slider from 0 to 1 with a fill area, recording every change it reports.
class SliderTest : public testsupport::EngineTest {
protected:
    SliderTest() : ui(engine) {
        slider = &UiScene::Add<Slider>("Slider", *ui.canvasObject, {0, 0}, {400, 40});
        slider->GetSceneObject().AddComponent<engine::Image>();
        auto& fill = UiScene::Element("Fill", slider->GetSceneObject(), {0, 0}, {0, 0});
        slider->SetFillRect(fill.GetComponent<engine::RectTransform>());
        slider->onValueChanged.AddListener([this](float v) { changes.push_back(v); });
    }
    UiScene ui;
    Slider* slider = nullptr;
    std::vector<float> changes;
};

TEST_F(SliderTest, ListenersHearOnlyActualChanges) {
    // This local type hides the fixture's Step function within the test, so a frame cannot be run
    // here by that plain name.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<float> heard;
    };
    // The steps build on each other and must stay in this order. The silent step leaves 0.25, so
    // raising the minimum to 0.4 moves the value and is heard. Lowering it again and raising the
    // maximum leave 0.4 alone. Whole numbers then round it to 0, which is heard, and 1.6 becomes
    // 2.
    const std::vector<Step> steps = {
        {"a new value", [&] { slider->SetValue(0.5f); }, {0.5f}},
        {"the same value", [&] { slider->SetValue(0.5f); }, {}},
        {"beyond the maximum", [&] { slider->SetValue(3); }, {1}},
        {"beyond it again: still 1", [&] { slider->SetValue(7); }, {}},
        {"silently", [&] { slider->SetValueWithoutNotify(0.25f); }, {}},
        {"raising the minimum past the value", [&] { slider->SetMinValue(0.4f); }, {0.4f}},
        {"lowering it again", [&] { slider->SetMinValue(0); }, {}},
        {"raising the maximum", [&] { slider->SetMaxValue(10); }, {}},
        {"whole numbers round the value", [&] { slider->SetWholeNumbers(true); }, {0}},
        {"a value that rounds to the current one", [&] { slider->SetValue(0.3f); }, {}},
        {"a value that rounds up", [&] { slider->SetValue(1.6f); }, {2}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        changes.clear();
        s.act();
        EXPECT_EQ(changes, s.heard);
    }
    EXPECT_FLOAT_EQ(slider->Value(), 2);
    // With limits of 0 and 10, a value of 2 is a fifth of the way, and the fill's upper anchor
    // follows it across.
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.2f);
    const engine::RectTransform* fill = slider->FillRect();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->AnchorMax(), engine::Vector2(0.2f, 1)) << "the fill shows the value";
}

TEST_F(SliderTest, PressingAndDraggingAlongTheSliderSetsTheValue) {
    // The slider is 400 wide about the centre, so 100 to the right is 300 / 400 = 0.75 along. The
    // move to -300 is past the left end at -200 and stops at 0.
    ui.events->PointerDown(0, kCentre + engine::Vector2(100, 0));  // three quarters along
    EXPECT_THAT(changes, ElementsAre(0.75f));
    ui.events->PointerMove(0, kCentre + engine::Vector2(-300, 10));  // past the left end
    EXPECT_THAT(changes, ElementsAre(0.75f, 0.0f));
    ui.events->PointerUp(0, kCentre + engine::Vector2(-300, 10));
    EXPECT_EQ(changes.size(), 2u);

    slider->SetInteractable(false);
    changes.clear();
    // The value is 0 by now and the centre would mean 0.5, so a press that got through would be
    // heard.
    ui.events->PointerDown(1, kCentre);
    EXPECT_THAT(changes, IsEmpty()) << "a slider that takes no input keeps its value";
}

TEST_F(SliderTest, AnAuthoredValueOutsideTheLimitsIsBroughtInWithoutNotice) {
    engine::SceneObject& holder = UiScene::Element("Holder", *ui.canvasObject, {0, 200}, {400, 40});
    // The slider is added and filled in while its parent is inactive, so that activating the
    // parent is what brings the value in.
    holder.SetActive(false);
    auto& authored = UiScene::Add<Slider>("Authored", holder, {0, 0}, {400, 40});
    authored.onValueChanged.AddListener([this](float v) { changes.push_back(v); });
    engine::ReadContext context;
    const engine::TypeInfo* type = engine::TypeOfOrNull<Slider>();
    ASSERT_TRUE(
        type->FindField("maxValue")->read(static_cast<engine::Object*>(&authored), engine::Json(2), context));
    // The field is written past the setter, so 5 can stand above the maximum of 2 until the object
    // becomes active. The listener is already attached, which means any notice would show up in
    // changes.
    ASSERT_TRUE(
        type->FindField("value")->read(static_cast<engine::Object*>(&authored), engine::Json(5), context));
    holder.SetActive(true);
    EXPECT_FLOAT_EQ(authored.Value(), 2);
    EXPECT_THAT(changes, IsEmpty());
}

}  // namespace
