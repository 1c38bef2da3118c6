// Feeds arbitrary bytes as the text of a label with rich-text markup. Parsing keeps the
// text: the runs put together are exactly the text without its markup, each run has a
// colour within 0..1 and a size within the tag's limits; a text without '<' is one run as
// written. The marked-up text is then laid out by a Text (wrapping, best fit) and a
// RichTextLabel in the default font, and the bytes are also read as a colour.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/Text.h"
#include "support/FuzzSupport.h"

namespace {

bool InUnitRange(float value) {
    return value >= 0.0f && value <= 1.0f;
}

void CheckRuns(std::string_view text) {
    const engine::Color base(0.2f, 0.4f, 0.6f, 0.8f);
    const std::vector<engine::RichTextRun> runs = engine::RichText::Parse(text, base);
    std::string joined;
    for (const engine::RichTextRun& run : runs) {
        if (run.text.empty()) fuzzsupport::Fail("a run without text");
        if (!InUnitRange(run.color.r) || !InUnitRange(run.color.g) || !InUnitRange(run.color.b) ||
            !InUnitRange(run.color.a))
            fuzzsupport::Fail("a run's colour is outside 0..1");
        if (run.size < 0 || run.size > 4096) fuzzsupport::Fail("a run's size is outside the tag's limits");
        joined += run.text;
    }
    if (joined != engine::RichText::StripTags(text))
        fuzzsupport::Fail("the runs put together differ from the text without markup");
    if (text.find('<') == std::string_view::npos &&
        (text.empty() ? !runs.empty() : runs.size() != 1 || runs.front().color != base))
        fuzzsupport::Fail("a text without markup is not one run in the base colour");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)fuzzsupport::SharedEngine();
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckRuns(text);
    engine::Color color;
    if (engine::RichText::ParseColor(text, color) &&
        (!InUnitRange(color.r) || !InUnitRange(color.g) || !InUnitRange(color.b) || !InUnitRange(color.a)))
        fuzzsupport::Fail("a colour read from text is outside 0..1");

    engine::SceneObject& object = engine::SceneObject::Create("Label");
    object.AddComponent<engine::RectTransform>().SetSizeDelta(engine::Vector2(160.0f, 60.0f));
    auto& label = object.AddComponent<engine::Text>();
    label.SetText(text);
    label.SetResizeTextForBestFit(size % 2 == 1);
    (void)label.Layout();
    (void)label.VisibleLineCount();
    (void)label.PreferredWidth();
    (void)label.PreferredHeight();

    engine::SceneObject& other = engine::SceneObject::Create("RichLabel");
    other.AddComponent<engine::RectTransform>().SetSizeDelta(engine::Vector2(120.0f, 40.0f));
    auto& rich = other.AddComponent<engine::RichTextLabel>();
    rich.SetText(text);
    (void)rich.Layout();
    (void)rich.PreferredWidth();

    fuzzsupport::ClearWorld();
    return 0;
}
