/*
 * Checks the font size and line breaks that the best fit gives a text. A test makes a label with
 * Label, lets Settle run sixty frames so the fit has time to finish, and then reads the result
 * back from the text itself. The cases are a box with ample room, one too narrow for the words,
 * and one too small for any size tried.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "toolkit/ui/DiscreteBestFit.h"

using Corvane::Utilities::UI::DiscreteBestFit;
using engine::SceneObject;

namespace discretebestfittest {

class DiscreteBestFitTest : public testsupport::EngineTest {
protected:
    // A label of `width` x `height` pixels fitted between sizes 10 and 20.
    engine::Text& Label(float width, float height, const std::string& words) {
        SceneObject& object = SceneObject::Create("Label");
        object.AddComponent<engine::RectTransform>().SetSizeDelta({width, height});
        auto& text = object.AddComponent<engine::Text>();
        text.SetText(words);
        // Starts between the two limits, so a final 20 or 10 can only come from the fit.
        text.SetFontSize(14);
        testsupport::AddAuthored<DiscreteBestFit>(object, "Corvane.Utilities.UI.DiscreteBestFit",
                                                  engine::Json{{"range", {10, 20}}, {"step", 1}});
        return text;
    }
    void Settle() {
        for (int i = 0; i < 60; ++i)
            Step();
    }
};

TEST_F(DiscreteBestFitTest, ATextThatFitsKeepsTheLargestSizeOnOneLine) {
    engine::Text& text = Label(2000, 200, "Hello bear");
    Settle();
    EXPECT_EQ(text.FontSize(), 20);
    EXPECT_EQ(text.GetText(), "Hello bear");
    EXPECT_EQ(text.HorizontalOverflow(), engine::HorizontalWrapMode::Overflow)
        << "the fit breaks lines, not the text";
}

TEST_F(DiscreteBestFitTest, ALongTextIsBrokenAtWordStarts) {
    engine::Text& text = Label(120, 200, "the quick fox jumps over the lazy bear");
    Settle();
    EXPECT_NE(text.GetText().find('\n'), std::string::npos);
    const std::string& shown = text.GetText();
    for (std::size_t at = shown.find('\n'); at != std::string::npos; at = shown.find('\n', at + 1)) {
        EXPECT_TRUE(at > 0 && shown[at - 1] == ' ') << "a break goes where a word starts: " << shown;
    }
    std::string joined = text.GetText();
    // Breaks are added after the space and replace nothing, so taking them out must give the words
    // back unchanged.
    std::erase(joined, '\n');
    EXPECT_EQ(joined, "the quick fox jumps over the lazy bear");
    // 11 is the last size tried, so 10 here would mean that no size fitted.
    EXPECT_GE(text.FontSize(), 11);
}

TEST_F(DiscreteBestFitTest, WhenNothingFitsTheTextGoesOneStepBelowTheLastSizeTried) {
    engine::Text& text = Label(8, 8, "bear");
    Settle();
    EXPECT_EQ(text.FontSize(), 10) << "sizes 20 down to 11 tried";
}

}  // namespace discretebestfittest
