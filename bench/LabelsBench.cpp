// Costs of the localized labels. The targets: switching the language with 200 labels of every
// kind (plain texts, formatted texts, rich-text labels, text meshes) re-resolved in under 1 ms,
// and no allocation in a frame while the labels idle.
// BM_SwitchLanguage: one language change (the table works its texts out again for the new
// language, then every label looks its key up and writes its display). BM_IdleFrame: a whole
// frame with the labels (range(0) 1) or without them (0), the baseline to subtract.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "localization/LocalizationSystem.h"
#include "localization/MeshLocalize.h"
#include "localization/RichTextUILocalize.h"
#include "localization/UIFormattedLocalize.h"
#include "localization/UILocalize.h"
#include "support/AllocationCounter.h"
#include "support/TempContent.h"

namespace {

using Corvane::Utilities::Localization::LocalizationSystem;

constexpr int kLabels = 200;
constexpr double kDelta = 1.0 / 60.0;

std::string Key(int i) {
    return "MENU_LABEL_" + std::to_string(i) + "_KEY";
}

// A table of menu-sized texts (a word or a short sentence) in two languages, one key per label.
struct LabelContent : testsupport::TempContent {
    LabelContent() {
        std::string table = "KEY,English,Italian\n";
        for (int i = 0; i < kLabels; ++i) {
            const std::string n = std::to_string(i);
            if (i % 4 == 1) {
                table += Key(i) + ",Scene {0} of {1} (" + n + "),Scena {0} di {1} (" + n + ")\n";
            } else if (i % 4 == 2) {
                table += Key(i) + ",<color=#FFD700>Start</color> the story " + n +
                         ",<color=#FFD700>Inizia</color> la storia " + n + "\n";
            } else {
                table += Key(i) + ",Look at the little fox " + n + ",Guarda la piccola volpe " + n + "\n";
            }
        }
        Write("Localization/Language.csv", table);
        Write(
            "Prefabs/LocalizationSystem.prefab.json",
            R"({ "name": "LocalizationSystem", "components": [ { "type": "Corvane.Utilities.Localization.LocalizationSystem",
                   "dictionaryFileName": "Localization/Language", "defaultLanguage": "English",
                   "defaultCascadingLanguage": "English" } ] })");
    }
};

// 200 labels, a quarter of each kind, each with the key as its display's authored text.
void MakeLabels() {
    for (int i = 0; i < kLabels; ++i) {
        engine::SceneObject& object = engine::SceneObject::Create("Label " + std::to_string(i));
        switch (i % 4) {
            case 0:
                object.AddComponent<engine::Text>().SetText(Key(i));
                object.AddComponent<Corvane::Utilities::Localization::UILocalize>();
                break;
            case 1:
                object.AddComponent<engine::Text>().SetText(Key(i));
                object.AddComponent<Corvane::Utilities::Localization::UIFormattedLocalize>().SetFormatArgs(
                    {std::to_string(i % 6 + 1), "6"});
                break;
            case 2:
                object.AddComponent<engine::RichTextLabel>().SetText(Key(i));
                object.AddComponent<Corvane::Utilities::Localization::RichTextUILocalize>();
                break;
            default:
                object.AddComponent<engine::TextMesh>().SetText(Key(i));
                object.AddComponent<Corvane::Utilities::Localization::MeshLocalize>();
                break;
        }
    }
}

void BM_SwitchLanguage(benchmark::State& state) {
    LabelContent content;
    engine::Engine engine;
    engine.AddModule<engine::ResourcesModule>(content.Root());
    MakeLabels();
    engine.Step(kDelta);  // first frames: every label takes its key and shows it
    LocalizationSystem* table = LocalizationSystem::Instance();
    if (table == nullptr || table->LanguageChanged.Count() != kLabels) {
        state.SkipWithError("the labels did not subscribe");
        return;
    }
    const std::string languages[] = {"Italian", "English"};
    // Both languages once: glyph metrics of the text meshes and the displays' buffers warmed up.
    table->SetLanguageAndNotify(languages[0]);
    table->SetLanguageAndNotify(languages[1]);
    std::size_t n = 0;
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state)
        table->SetLanguageAndNotify(languages[n++ % 2]);
    state.counters["allocationsPerSwitch"] =
        static_cast<double>(benchsupport::Allocations() - before) / static_cast<double>(state.iterations());
    state.counters["perLabel"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kLabels,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SwitchLanguage)->Unit(benchmark::kMicrosecond);

void BM_IdleFrame(benchmark::State& state) {
    LabelContent content;
    engine::Engine engine;
    engine.AddModule<engine::ResourcesModule>(content.Root());
    if (state.range(0) != 0) MakeLabels();
    for (int i = 0; i < 10; ++i)
        engine.Step(kDelta);
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state)
        engine.Step(kDelta);
    state.counters["allocationsPerFrame"] =
        static_cast<double>(benchsupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_IdleFrame)->ArgName("labels")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
