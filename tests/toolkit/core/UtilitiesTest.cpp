/*
 * Exercises the toolkit's smaller helpers: units written as text, curves, touch queries, the line
 * between two UI elements, drag forwarding, button labels and image files. The UI tests build
 * their own objects, and the connector tests run a step between the request and the check because
 * the line is drawn on the next frame. The drag listener is declared beside its test and
 * registered at the end, which is what lets the dispatcher call its methods by name.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Transform.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"
#include "toolkit/core/GraphicsUtilities.h"
#include "toolkit/core/InputTouchUtility.h"
#include "toolkit/core/Interpolator.h"
#include "toolkit/core/MeasureUnitConverter.h"
#include "toolkit/ui/Connector.h"
#include "toolkit/ui/PointerDragDispatcher.h"
#include "toolkit/ui/UIButtonUtilities.h"

using namespace Corvane::Utilities;
using engine::SceneObject;

namespace utilitiestest {

class UtilitiesTest : public testsupport::EngineTest {};

TEST_F(UtilitiesTest, TimeDescriptions) {
    // 3725.5 s is 3600 + 2 * 60 + 5.5, hence 01:02:05.50, and 125 s is 2 * 60 + 5. The largest
    // unit present chooses the form, so 7 s shows no minutes. Hundredths are cut, not rounded:
    // 59.999 stays at 59.99 instead of becoming 60.00. Infinity and NaN give a dash.
    const struct {
        double seconds;
        bool cents;
        bool defaultUnits;
        const char* expected;
    } cases[] = {
        {3725.5, false, false, "01:02:05 Hours"},  // no table: the key stands for its text
        {3725.5, true, false, "01:02:05.50 Hours"},
        {59.999, true, true, "59.99\""},
        {125, false, false, "02:05 Minutes"},
        {7, false, false, "07 Seconds"},
        {std::numeric_limits<double>::infinity(), true, true, "-"},
        {std::nan(""), false, false, "-"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeasureUnitConverter::GetTimeDescription(c.seconds, c.cents, c.defaultUnits), c.expected)
            << c.seconds;
    }
}

TEST_F(UtilitiesTest, LengthDescriptionsAndConversions) {
    EXPECT_EQ(MeasureUnitConverter::GetLengthDescription(1500, true, true, false), "1.5 km");
    // The last argument alone differs from the line above, and it keeps the length in metres.
    EXPECT_EQ(MeasureUnitConverter::GetLengthDescription(1500, true, true, true), "1500 m");
    EXPECT_EQ(MeasureUnitConverter::GetLengthDescription(12.3456, true, false, false), "12.346 m");
    // 0.9144 m is one yard, so ten of them come out as a whole number. The next line does the same
    // with miles of 1609.34 m, which keep one decimal.
    EXPECT_EQ(MeasureUnitConverter::GetLengthDescription(0.9144 * 10, false, true, false), "10 yd.");
    EXPECT_EQ(MeasureUnitConverter::GetLengthDescription(1609.34 * 2, false, true, false), "2.0 mi.");
    // The format has as many decimals as the value needs, up to three: 42.1955 has four and gets
    // three, while 42.3 gets one.
    EXPECT_EQ(MeasureUnitConverter::GetLengthStringFormat(42.1955), "0.000");
    EXPECT_EQ(MeasureUnitConverter::GetLengthStringFormat(42.3), "0.0");
    // Metres per second times 3.6 give kilometres per hour, so 10 becomes 36; the line after next
    // goes the other way.
    EXPECT_NEAR(MeasureUnitConverter::GetLocalizedSpeed(10, true, false), 36, 1e-9);
    EXPECT_NEAR(MeasureUnitConverter::GetLocalizedSpeed(1609.34 / 3600, false, false), 1, 1e-9);
    EXPECT_NEAR(MeasureUnitConverter::FromKilometersPerHoursToMetersPerSecond(36), 10, 1e-9);
    // 0.3 s for a metre is 0.3 * 1000 = 300 s for a kilometre.
    EXPECT_NEAR(MeasureUnitConverter::GetLocalizedPace(0.3, true), 300, 1e-9);
    EXPECT_NEAR(MeasureUnitConverter::GetLocalizedLength(1609.34, false, false), 1, 1e-9);
}

TEST_F(UtilitiesTest, TheInterpolatorClampsAlongItsCurves) {
    SceneObject& object = SceneObject::Create("Curves");
    auto& interpolator = object.AddComponent<Interpolator>();
    // Without a curve nothing is clamped, so 1.7 comes back as it is.
    EXPECT_FLOAT_EQ(interpolator.GetCurveValue(1.7f), 1.7f) << "no curve: t itself";
    interpolator.Curve() = engine::AnimationCurve::Linear(0, 0, 1, 1);
    // With a curve that ends at 1 the same kind of input is held there: 1.5 counts as 1 and gives
    // the end value 10, not 15.
    EXPECT_FLOAT_EQ(interpolator.Interpolate(0.0f, 10.0f, 1.5f), 10.0f);
    // NaN has to come out as NaN and not be clamped to either end.
    EXPECT_TRUE(std::isnan(interpolator.GetCurveValue(std::nanf(""))));
    // This curve falls from 1 to 0, so at 0.25 it gives 0.75, which tells it apart from the rising
    // main curve.
    interpolator.ExtraCurves().push_back(engine::AnimationCurve::Linear(0, 1, 1, 0));
    EXPECT_FLOAT_EQ(interpolator.GetCurveValue(0.25f, 1), 0.75f);
    EXPECT_FLOAT_EQ(interpolator.GetCurveValue(0.25f, 0), 0.25f) << "index 0 is the main curve";
    // Only one extra curve exists, so index 2 is out of range; the result equals that of the main
    // curve.
    EXPECT_FLOAT_EQ(interpolator.GetCurveValue(0.25f, 2), 0.25f);
    const engine::Vector3 v =
        interpolator.Interpolate(engine::Vector3(0, 0, 0), engine::Vector3(2, 4, 6), 0.5f);
    EXPECT_EQ(v, engine::Vector3(1, 2, 3));
}

TEST_F(UtilitiesTest, NoTouchTouchesAnything) {
    InputTouchUtility* touches = InputTouchUtility::Instance();
    Step();
    EXPECT_FALSE(touches->IsTouchInterceptingUI());
    // Without touches the answer is false, although "every touch" of none could also be read as
    // true.
    EXPECT_FALSE(touches->IsEveryTouchTouchingMe(nullptr));
    EXPECT_FALSE(touches->IsAtLeastOneTouchTouchingMe(nullptr));
}

TEST_F(UtilitiesTest, TheConnectorStretchesTheLineBetweenItsEndsOnTheNextFrame) {
    SceneObject& canvasObject = SceneObject::Create("Canvas");
    canvasObject.AddComponent<engine::RectTransform>();
    canvasObject.AddComponent<engine::Canvas>().SetScaleFactor(2);
    // The position is a world position and is set after the parent, so that parenting cannot shift
    // it.
    auto place = [&](const char* name, engine::Vector3 position) -> SceneObject& {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetParent(&canvasObject.GetTransform());
        object.AddComponent<engine::RectTransform>();
        object.GetTransform().SetPosition(position);
        return object;
    };
    place("From", {0, 0, 0});
    place("To", {30, 40, 0});
    SceneObject& line = place("Line", {5, 5, 0});
    auto& connector = testsupport::AddAuthored<UI::Connector>(
        line, "Corvane.Utilities.UI.Connector",
        engine::Json{{"from", "#From"}, {"to", "#To"}, {"line", "#Line"}});
    // Only asks for the line to be drawn; the line keeps its place at (5, 5, 0) until a step has
    // run.
    connector.Connect();
    EXPECT_EQ(line.GetTransform().Position(), engine::Vector3(5, 5, 0)) << "not before the next frame";
    Step();
    const auto* rect = line.GetComponent<engine::RectTransform>();
    EXPECT_NEAR(line.GetTransform().Position().x, 0, 1e-4f);
    // The ends are 30 and 40 apart, so the gap is the root of 900 + 1600, which is 50, and 50 / 2
    // = 25.
    EXPECT_NEAR(rect->GetRect().width, 25, 1e-3f) << "50 world units at a canvas scale of 2";
    // The slope from From to To is 40 / 30, whose arc tangent is 53.1301 degrees.
    EXPECT_NEAR(line.GetTransform().EulerAngles().z, 53.1301f, 1e-2f);
}

TEST_F(UtilitiesTest, OnAWorldCanvasTheConnectorDrawsTheLineInTheCanvasPlaneInCanvasUnits) {
    // A card hung in the world: scaled to centimetres and tilted back. The line must lie in the
    // card, as long as the gap in the card's own units.
    SceneObject& canvasObject = SceneObject::Create("Card");
    canvasObject.AddComponent<engine::RectTransform>();
    canvasObject.AddComponent<engine::Canvas>().SetRenderMode(engine::RenderMode::WorldSpace);
    canvasObject.GetTransform().SetPosition({0, 1.8f, 2.4f});
    canvasObject.GetTransform().SetLocalRotation(engine::Quaternion::Euler(-15, 0, 0));
    canvasObject.GetTransform().SetLocalScale({0.01f, 0.01f, 0.01f});
    // Unlike in the test above, positions here are local, in the card's own units, so the card's
    // scale and tilt apply to them.
    auto place = [&](const char* name, engine::Vector3 local) -> SceneObject& {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetParent(&canvasObject.GetTransform());
        object.AddComponent<engine::RectTransform>();
        object.GetTransform().SetLocalPosition(local);
        return object;
    };
    // Both ends share a height of 140, so the gap is 170 + 170 = 340 card units, which at a scale
    // of 0.01 is 3.4 in the world.
    place("From", {-170, 140, 0});
    place("To", {170, 140, 0});
    SceneObject& line = place("Line", {0, 0, 0});
    auto& connector = testsupport::AddAuthored<UI::Connector>(
        line, "Corvane.Utilities.UI.Connector",
        engine::Json{{"from", "#From"}, {"to", "#To"}, {"line", "#Line"}});
    connector.Connect();
    Step();
    const auto* rect = line.GetComponent<engine::RectTransform>();
    EXPECT_NEAR(rect->GetRect().width, 340, 1e-2f) << "the gap in the card's units, not in metres";
    // The line has to begin at From, and a local z of 0 keeps it in the plane of the card.
    const engine::Vector3 local = line.GetTransform().LocalPosition();
    EXPECT_NEAR(local.x, -170, 1e-3f);
    EXPECT_NEAR(local.y, 140, 1e-3f);
    EXPECT_NEAR(local.z, 0, 1e-3f);
    // Both vectors have length 1, so their dot product is 1 only when they point the same way.
    const engine::Vector3 along = line.GetTransform().Rotation() * engine::Vector3::Right;
    const engine::Vector3 card = canvasObject.GetTransform().Rotation() * engine::Vector3::Right;
    EXPECT_NEAR(engine::Vector3::Dot(along, card), 1, 1e-4f) << "level within the card";
    // The first direction alone would also fit a line rolled about its own length; the second
    // rules that out.
    const engine::Vector3 up = line.GetTransform().Rotation() * engine::Vector3::Up;
    const engine::Vector3 cardUp = canvasObject.GetTransform().Rotation() * engine::Vector3::Up;
    EXPECT_NEAR(engine::Vector3::Dot(up, cardUp), 1, 1e-4f) << "keeps the card's tilt";
}

// Records the drag messages it receives.
class DragListener : public engine::Component {
    REFLECTED_TYPE(DragListener);

public:
    std::vector<std::string> got;
    void OnBeginDrag() { got.emplace_back("begin"); }
    void OnDrag() { got.emplace_back("drag"); }
    void OnEndDrag() { got.emplace_back("end"); }
};

TEST_F(UtilitiesTest, TheDispatcherForwardsDragsAndHoldsControlsStillMeanwhile) {
    SceneObject& listenerObject = SceneObject::Create("Listener");
    auto& listener = listenerObject.AddComponent<DragListener>();
    SceneObject& panel = SceneObject::Create("Panel");
    SceneObject& buttonObject = SceneObject::Create("Button");
    // The button has to sit below the panel, which carries the dispatcher, to be among the
    // controls it holds still.
    buttonObject.GetTransform().SetParent(&panel.GetTransform());
    auto& button = buttonObject.AddComponent<engine::Button>();
    // The listener is named as a delegate in the authored data, and the flag turns on the holding
    // of controls.
    auto& dispatcher = testsupport::AddAuthored<UI::PointerDragDispatcher>(
        panel, "Corvane.Utilities.UI.PointerDragDispatcher",
        engine::Json{{"delegates", {"#Listener"}}, {"makeSelectablesNonInteractive", true}});
    engine::PointerEventData data;
    dispatcher.OnBeginDrag(data);
    dispatcher.OnDrag(data);
    // Checked in the middle of the drag; the button has to be usable again only after the end of
    // it.
    EXPECT_FALSE(button.Interactable());
    dispatcher.OnEndDrag(data);
    EXPECT_TRUE(button.Interactable());
    // Comparing the whole list also shows that no message arrives twice.
    EXPECT_EQ(listener.got, (std::vector<std::string>{"begin", "drag", "end"}));
}

TEST_F(UtilitiesTest, ButtonUtilitiesLeaveTheTextColourAloneForANoColour) {
    SceneObject& buttonObject = SceneObject::Create("Button");
    auto& button = buttonObject.AddComponent<engine::Button>();
    SceneObject& labelObject = SceneObject::Create("Label");
    // The text is on a child object, so the helpers have to look below the button for it.
    labelObject.GetTransform().SetParent(&buttonObject.GetTransform());
    auto& label = labelObject.AddComponent<engine::Text>();
    // Red is set first, so that a colour left alone can be told from one that was overwritten.
    label.SetColor(engine::Color::Red);
    // A colour with all four parts at 0 means no colour: the text changes and the red stays.
    UI::UIButtonUtilities::SetText(&button, "Play", engine::Color(0, 0, 0, 0));
    EXPECT_EQ(label.GetText(), "Play");
    EXPECT_EQ(label.Color(), engine::Color::Red);
    // Of the two colours the first goes to the button's highlight and the second to the text.
    UI::UIButtonUtilities::Setup(&button, true, "Stop", engine::Color::Green, engine::Color::Blue);
    EXPECT_EQ(label.Color(), engine::Color::Blue);
    EXPECT_EQ(button.Colors().highlightedColor, engine::Color::Green);
    // A null button is ignored when writing and gives null when reading.
    UI::UIButtonUtilities::SetText(nullptr, "x", engine::Color::Red);
    EXPECT_EQ(UI::UIButtonUtilities::GetText(nullptr), nullptr);
}

TEST_F(UtilitiesTest, ImagesSaveLoadAndTurnBlackAndWhite) {
    testsupport::TempContent folder;
    engine::Texture2D image(2, 1);
    // With the limit of 100 used below, this pixel has all three channels above it and turns
    // white. The next has a green of 90 and turns black, although its average is (200 + 90 + 220)
    // / 3 = 170, so one low channel is enough.
    image.SetPixel32(0, 0, engine::Color32(200, 210, 220, 255));
    image.SetPixel32(1, 0, engine::Color32(200, 90, 220, 255));
    // The folder shots does not exist yet, so saving has to create it.
    const std::string path = (folder.Root() / "shots" / "one.png").string();
    ASSERT_TRUE(GraphicsUtilities::SaveImage(GraphicsUtilities::GetImageBytes(&image), path));
    auto loaded = GraphicsUtilities::LoadImage(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 2);
    GraphicsUtilities::CleanBlackAndWhiteTexture(loaded.get(), 100);
    EXPECT_EQ(loaded->GetPixel32(0, 0), engine::Color32(255, 255, 255, 255));
    EXPECT_EQ(loaded->GetPixel32(1, 0), engine::Color32(0, 0, 0, 255));
    EXPECT_EQ(GraphicsUtilities::LoadImage((folder.Root() / "missing.png").string()), nullptr);
    // The file exists but holds no image, which has to give null just as the missing file does.
    folder.Write("broken.png", "not an image");
    EXPECT_EQ(GraphicsUtilities::LoadImage((folder.Root() / "broken.png").string()), nullptr);
    // Empty data is refused even though the path is one that was written to before.
    EXPECT_FALSE(GraphicsUtilities::SaveImage({}, path));
    // The cast gives the null a type, so that the render texture version is the one called.
    EXPECT_EQ(GraphicsUtilities::GetImageTexture2D(static_cast<engine::RenderTexture*>(nullptr)), nullptr);
}

}  // namespace utilitiestest

namespace utilitiestest {
// These names are the ones the dispatcher's messages have to match; a method left out here could
// not be reached by name.
REGISTER_COMPONENT(DragListener, "Tests.DragListener") {
    type.Operation("OnBeginDrag", &DragListener::OnBeginDrag)
        .Operation("OnDrag", &DragListener::OnDrag)
        .Operation("OnEndDrag", &DragListener::OnEndDrag);
}
}  // namespace utilitiestest
