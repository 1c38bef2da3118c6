// The bundled menu scene, with localized labels added up to 200 (a tenth of them 3D text
// meshes): switching its language, every label, mesh text and the menu's art re-resolved and
// its title animation started (target: under 1 ms), and one frame of the menu idling once its
// title animation has run (target: no allocation).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/InputModule.h"
#include "engine/scenes/SceneManager.h"
#include "engine/settings/Settings.h"
#include "localization/LocalizationSystem.h"
#include "localization/LocalizedLabel.h"
#include "shell/MainMenu.h"
#include "support/AllocationCounter.h"
#include "support/Authoring.h"
#include "support/TempContent.h"

namespace {

using Corvane::Brambleton::MainMenu;
using Corvane::Utilities::Localization::LocalizationSystem;
using Corvane::Utilities::Localization::LocalizedLabel;

constexpr int kLabels = 200;
constexpr int kMeshEvery = 10;
constexpr double kDelta = 1.0 / 60.0;

// A running engine with the bundled menu loaded, its title animation over, and labels added
// under its canvas until there are kLabels.
struct Menu {
    Menu() {
        engine.AddModule<engine::InputModule>();
        engine.AddModule<engine::DeviceModule>().SetSupportsGyroscope(true);
        engine.AddModule<engine::SettingsModule>(data.Root());
        engine.AddModule<engine::ResourcesModule>(BRAMBLETON_CONTENT_DIR);
        scenes = &engine.AddModule<engine::SceneManager>();
        std::string why;
        if (!engine::HeadlessModules::InstallAll(engine, engine::HeadlessSetup{}, why)) {
            error = why;
            return;
        }
        // A later opening: the language start-up and the title animation run.
        engine::Settings::SetInt("isFirstOpening", 1);
        scenes->LoadScene("Menu");
        engine.RunFrames(4 * 60, kDelta);
        menu = engine::FindObjectOfType<MainMenu>();
        LocalizationSystem* table = LocalizationSystem::Instance();
        if (menu == nullptr || table == nullptr) {
            error = "the menu scene has no MainMenu or no language table";
            return;
        }
        std::vector<std::string> keys;
        for (const auto& entry : table->Dictionary()) keys.emplace_back(entry.key);
        existingLabels = static_cast<int>(engine::FindObjectsOfType<LocalizedLabel>(true).size());
        engine::Json doc = {{"objects", engine::Json::array()}};
        for (int i = 0; existingLabels + i < kLabels; ++i) {
            const std::string& key = keys[static_cast<std::size_t>(i) % keys.size()];
            engine::Json components =
                i % kMeshEvery == 0
                    ? engine::Json::array({{{"type", "TextMesh"}},
                                           {{"type", "Corvane.Utilities.Localization.MeshLocalize"}, {"key", key}}})
                    : engine::Json::array({{{"type", "RectTransform"}},
                                           {{"type", "Text"}},
                                           {{"type", "Corvane.Utilities.Localization.UILocalize"}, {"key", key}}});
            doc["objects"].push_back({{"name", "Label " + std::to_string(i)}, {"components", components}});
        }
        if (!testsupport::BuildSceneDocument(doc, error)) return;
        engine.RunFrames(2, kDelta);
    }

    testsupport::TempContent data;
    engine::Engine engine;
    engine::SceneManager* scenes = nullptr;
    MainMenu* menu = nullptr;
    int existingLabels = 0;
    std::string error;
};

void BM_MenuLanguageSwitch(benchmark::State& state) {
    Menu scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    const char* languages[] = {"Italian", "English"};
    std::size_t pick = 0;
    for (auto _ : state) {
        scene.menu->SetLanguage(languages[pick++ % 2]);
        state.PauseTiming();
        // The entrance would refuse the next pick for two seconds; it is not part of the switch.
        scene.menu->StopAllRoutines();
        state.ResumeTiming();
    }
    state.counters["labels"] = kLabels;
    state.counters["labelsInScene"] = scene.existingLabels;
}
BENCHMARK(BM_MenuLanguageSwitch)->Unit(benchmark::kMicrosecond);

void BM_MenuIdleFrame(benchmark::State& state) {
    Menu scene;
    if (!scene.error.empty()) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    scene.engine.RunFrames(60, kDelta);
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state) scene.engine.Step(kDelta);
    state.counters["allocationsPerFrame"] =
        static_cast<double>(benchsupport::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_MenuIdleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
