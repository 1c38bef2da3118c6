// Costs of UI hit tests: 1,000 screen points tested against a canvas of 200 graphics (100
// buttons with a label each, in a 10 x 10 grid), front to back, as the event system and the
// back-key helpers do. docs/PERFORMANCE.md lists the target: the 1,000 under 1 ms in total.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/device/DeviceModule.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace {

// Builds one menu in a live engine and times three ways of asking what lies under a screen point:
// straight through the canvas's raycaster, through the event system, and straight after a layout
// change. Each benchmark constructs its own menu before its timing loop, so building the scene is
// not measured. The sample points and the result vector belong to the menu and are reused by every
// iteration.
constexpr int kPoints = 1000;

// The engine member is declared first, so it is running before the constructor body creates
// objects and is destroyed after the vectors. The raw pointers refer to components created in that
// engine and must not be used beyond the menu's lifetime.
struct Menu {
    explicit Menu(engine::RenderMode mode) {
        engine.AddModule<engine::DeviceModule>().SetScreenSize(1920, 1080);
        auto& canvasObject = engine::SceneObject::Create("Canvas");
        auto& rect = canvasObject.AddComponent<engine::RectTransform>();
        auto& canvas = canvasObject.AddComponent<engine::Canvas>();
        raycaster = &canvasObject.AddComponent<engine::GraphicRaycaster>();
        events = &engine::SceneObject::Create("EventSystem").AddComponent<engine::EventSystem>();
        // Only this mode creates a camera, so the pointer stays null for an overlay menu. The
        // scale of 0.01 turns the 1920 x 1080 canvas into 19.2 x 10.8 world units, placed 12 units
        // along z.
        if (mode == engine::RenderMode::WorldSpace) {
            camera = &engine::SceneObject::Create("Main Camera").AddComponent<engine::Camera>();
            camera->SetTag(engine::Camera::kMainCameraTag);
            canvas.SetRenderMode(mode);
            rect.SetSizeDelta({1920, 1080});
            canvasObject.GetTransform().SetPosition({0, 0, 12});
            canvasObject.GetTransform().SetLocalScale({0.01f, 0.01f, 0.01f});
        }
        for (int row = 0; row < 10; ++row) {
            for (int col = 0; col < 10; ++col) {
                // Columns are 170 apart and buttons 150 wide, leaving gaps of 20; rows are 95
                // apart and buttons 80 high, leaving gaps of 15. Column 9 therefore sits at -800 +
                // 9 * 170 = 730, and some points can fall between buttons.
                auto& button = Element(
                    canvasObject,
                    {-800.0f + 170.0f * static_cast<float>(col), -450.0f + 95.0f * static_cast<float>(row)},
                    {150, 80});
                button.AddComponent<engine::Image>();
                button.AddComponent<engine::Button>();
                Element(button, {0, 0}, {130, 60}).AddComponent<engine::Text>().SetText("Play");
            }
        }
        // The fixed seed repeats the same points on every run, and the ranges match the screen
        // size set above.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> x(0, 1920), y(0, 1080);
        for (int i = 0; i < kPoints; ++i)
            points.emplace_back(x(random), y(random));
        results.reserve(16);
    }
    static engine::SceneObject& Element(engine::SceneObject& parent, engine::Vector2 position,
                                        engine::Vector2 size) {
        auto& object = engine::SceneObject::Create("Element");
        object.GetTransform().SetParent(&parent.GetTransform(), false);
        auto& rect = object.AddComponent<engine::RectTransform>();
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(position);
        return object;
    }

    engine::Engine engine;
    engine::GraphicRaycaster* raycaster = nullptr;
    engine::EventSystem* events = nullptr;
    engine::Camera* camera = nullptr;
    std::vector<engine::Vector2> points;
    std::vector<engine::RaycastResult> results;
};

// 1,000 hit tests of one raycaster within a frame (the canvas's graphics are gathered once).
void BM_HitTests(benchmark::State& state, engine::RenderMode mode) {
    Menu menu(mode);
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const engine::Vector2& p : menu.points) {
            // Clearing keeps earlier points out of the count added below, while the reserved
            // storage stays in place for the next test.
            menu.results.clear();
            menu.raycaster->Raycast(p, menu.results);
            hits += menu.results.size();
        }
    }
    benchmark::DoNotOptimize(hits);
    // An average over all iterations: 4,500 hits in 3 iterations would give 4,500 / 3,000 = 1.5.
    state.counters["hits per test"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations() * kPoints);
}
// One iteration covers all 1,000 points, so a reading of 250 microseconds means 250 ns per test.
BENCHMARK_CAPTURE(BM_HitTests, overlay, engine::RenderMode::ScreenSpaceOverlay)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_HitTests, world_space, engine::RenderMode::WorldSpace)->Unit(benchmark::kMicrosecond);

// The same through the event system, which asks every raycaster and sorts the hits.
void BM_RaycastAll(benchmark::State& state) {
    Menu menu(engine::RenderMode::ScreenSpaceOverlay);
    // One event object serves every point; only its position changes between calls.
    engine::PointerEventData data(menu.events);
    for (auto _ : state) {
        for (const engine::Vector2& p : menu.points) {
            data.position = p;
            menu.events->RaycastAll(data, menu.results);
        }
    }
    benchmark::DoNotOptimize(menu.results.size());
}
BENCHMARK(BM_RaycastAll)->Unit(benchmark::kMicrosecond);

// Gathering the canvas's graphics again, as the first hit test of every frame does.
void BM_GatherOnNewFrame(benchmark::State& state) {
    Menu menu(engine::RenderMode::ScreenSpaceOverlay);
    for (auto _ : state) {
        // No frame is stepped in this loop, so this notice is what makes the raycast gather again.
        // The measured time also includes one hit test.
        engine::Canvas::NotifyLayoutChanged();
        menu.results.clear();
        menu.raycaster->Raycast(menu.points[0], menu.results);
    }
}
BENCHMARK(BM_GatherOnNewFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
