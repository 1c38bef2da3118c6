// Costs of drawing with the GPU renderer on Mesa's software rasteriser (offscreen EGL), see
// docs/PERFORMANCE.md "GPU renderer":
//  - draw submission on the CPU for 1,000 mesh renderers in 50 materials over 5 shared meshes,
//    into a 64 x 64 target so rasterising costs next to nothing, with heap allocations per frame;
//  - full frames of the bundled scenes at 1280 x 720, mono and stereo, finished (glFinish),
//    after the scene's fade-in, reached by running the scene as `run` does.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "engine/Engine.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/device/DeviceModule.h"
#include "engine/log/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/gpu/GpuRenderer.h"
#include "engine/render/gpu/OffscreenContext.h"
#include "support/AllocationCounter.h"

namespace {

using engine::Vector3;

// One offscreen context for the whole program: making contexts is slow and not what is measured.
engine::OffscreenContext& Context() {
    // The lambda runs once, on the first call. The object is never deleted, so the context stays
    // until the process ends. A failed Create only prints to stderr and still hands the object
    // back, so callers have to test IsCreated() before drawing.
    static engine::OffscreenContext* context = [] {
        auto* c = new engine::OffscreenContext();
        std::string error;
        if (!c->Create(error)) std::fprintf(stderr, "no offscreen OpenGL: %s\n", error.c_str());
        return c;
    }();
    return *context;
}

// Builds its scene by hand and times RenderFrame alone: glFinish runs with the timer paused, and
// the engine is not stepped inside the loop, so each iteration submits the same unmoving scene.
void BM_DrawSubmission1000Renderers50Materials(benchmark::State& state) {
    engine::Log::SetTerminalLevel(engine::LogLevel::Error);
    if (!Context().IsCreated()) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    engine::Engine engine;
    engine.AddModule<engine::DeviceModule>().SetScreenSize(64, 64);
    engine.AddModule<engine::RenderModule>();
    engine::SceneObject& cameraObject = engine::SceneObject::Create("Camera");
    cameraObject.AddComponent<engine::Camera>().SetFarClipPlane(200);
    engine::SceneObject& sun = engine::SceneObject::Create("Sun");
    sun.GetTransform().SetEulerAngles(Vector3(50, -30, 0));
    auto& light = sun.AddComponent<engine::Light>();
    light.SetKind(engine::LightType::Directional);
    // The variable only has to exist: setting it to an empty value also turns shadows off.
    if (std::getenv("BENCH_NO_SHADOWS") == nullptr) light.SetShadows(engine::LightShadows::Soft);
    std::vector<std::unique_ptr<engine::Mesh>> meshes;
    // Argument 0: quads, so the software rasteriser's own vertex work (it shades vertices on the
    // calling thread) stays out of the figure; 1: cubes, spheres, capsules, cylinders and quads.
    const bool shapes = state.range(0) != 0;
    // With argument 0 this still makes five separate quad meshes, so both arguments share out the
    // same number of meshes and materials.
    for (auto type : {engine::PrimitiveType::Cube, engine::PrimitiveType::Sphere, engine::PrimitiveType::Capsule,
                      engine::PrimitiveType::Cylinder, engine::PrimitiveType::Quad}) {
        meshes.push_back(engine::Mesh::CreatePrimitive(shapes ? type : engine::PrimitiveType::Quad));
    }
    std::vector<std::unique_ptr<engine::Material>> materials;
    for (int m = 0; m < 50; ++m) {
        materials.push_back(engine::Material::Create(engine::Shader::Find(m % 2 == 0 ? "Standard" : "Brambleton/Character")));
        materials.back()->SetColor(engine::Color(0.2f + 0.015f * static_cast<float>(m), 0.5f, 0.3f));
    }
    // i % 40 is the column and i / 40 the row: i = 999 is column 39, row 24, which puts it at x =
    // 4.75, y = 3.
    for (int i = 0; i < 1000; ++i) {
        engine::SceneObject& object = engine::SceneObject::Create("Thing");
        // A 40 x 25 wall in front of the camera: every renderer is visible and drawn.
        object.GetTransform().SetPosition(Vector3(static_cast<float>(i % 40) * 0.25f - 5.0f,
                                                  static_cast<float>(i / 40) * 0.25f - 3.0f, 12.0f));
        object.GetTransform().SetLocalScale(Vector3(0.2f, 0.2f, 0.2f));
        // Since 5 divides 50, a material always meets the same mesh: i = 57 takes material 7 and
        // mesh 2, as do i = 7 and i = 107. That gives 50 mesh and material pairs of 20 renderers
        // each; changing either count changes how much can be drawn together.
        object.AddComponent<engine::MeshFilter>().SetSharedMesh(meshes[static_cast<std::size_t>(i % 5)].get());
        object.AddComponent<engine::MeshRenderer>().SetSharedMaterial(materials[static_cast<std::size_t>(i % 50)].get());
    }
    engine::GpuRenderer renderer;
    std::string error;
    if (!renderer.Initialize(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine.Step(1.0 / 60.0);
    Context().BindFramebuffer(64, 64);
    // Untimed frames first, so that work done only on first use stays out of both the time and the
    // allocation count; the glFinish after them keeps their queued drawing from running into the
    // loop.
    for (int warm = 0; warm < 5; ++warm) renderer.RenderFrame(64, 64);
    glFinish();
    // Pausing the timer does not pause this count, so allocations counted during glFinish are part
    // of the figure too.
    const std::uint64_t before = benchsupport::Allocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        renderer.RenderFrame(64, 64);
        ++frames;
        state.PauseTiming();
        glFinish();  // the rasteriser's own work is not submission
        state.ResumeTiming();
    }
    const auto allocations = static_cast<double>(benchsupport::Allocations() - before);
    state.counters["allocs_per_frame"] = frames > 0 ? allocations / static_cast<double>(frames) : 0.0;
    // These figures describe the last frame only, not a sum or a mean over the loop.
    const engine::GpuFrameStats& stats = renderer.LastFrameStats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["instances"] = stats.instances;
    renderer.Shutdown();
}
BENCHMARK(BM_DrawSubmission1000Renderers50Materials)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// MonoWithMonitor draws through the same call as Mono; it differs only in the objects AddMonitor
// puts into the scene beforehand.
enum class View { Mono, Stereo, MonoWithMonitor };

// Runs a bundled scene until its fade-in is over, then measures whole frames there; with a
// monitor, a second camera draws the scene into a 320 x 180 render texture shown on a quad.
class FrameMeasure final : public engine::RunObserver {
public:
    FrameMeasure(benchmark::State& state, View view) : state_(state), stereo_(view == View::Stereo), view_(view) {}

    bool OnStarted(engine::Engine& engine, std::string& error) override {
        if (!Context().IsCreated()) {
            error = "no offscreen OpenGL context";
            return false;
        }
        if (auto* device = engine.GetModule<engine::DeviceModule>()) device->SetScreenSize(kWidth, kHeight);
        return renderer_.Initialize(error);
    }

    // The whole benchmark loop runs inside one callback, the first at 4 s or later. The scene
    // stands still meanwhile, so every iteration draws the same moment. measured_ turns later
    // callbacks away, because a benchmark state can be looped over only once.
    void OnFrame(std::int64_t /*frame*/, double time) override {
        if (measured_ || time < 4.0) return;
        measured_ = true;
        if (view_ == View::MonoWithMonitor) AddMonitor();
        Context().BindFramebuffer(kWidth, kHeight);
        // A wall clock beside the benchmark's own timer, for the fps counter: 120 iterations in 2
        // s give 60.
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state_) {
            if (stereo_) {
                renderer_.RenderFrameStereo(kWidth, kHeight, engine::ViewerParams{});
            } else {
                renderer_.RenderFrame(kWidth, kHeight);
            }
            // Inside the timing here, unlike in the submission benchmark, so rasterising counts
            // towards the frame.
            glFinish();
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state_.counters["fps"] = seconds > 0 ? static_cast<double>(state_.iterations()) / seconds : 0.0;
        renderer_.Shutdown();
    }

    bool Measured() const { return measured_; }

private:
    void AddMonitor() {
        // The texture and the material are members because the camera, the material and the quad's
        // renderer are given plain pointers to them. 320 x 180 has the same 16:9 shape as the 0.64
        // x 0.36 quad, so the picture is not stretched.
        monitorPicture_ = std::make_unique<engine::RenderTexture>(320, 180);
        engine::SceneObject& eye = engine::SceneObject::Create("Monitor camera");
        eye.GetTransform().SetPosition(Vector3(3, 1.5f, 3));
        eye.GetTransform().SetEulerAngles(Vector3(15, -90, 0));
        eye.AddComponent<engine::Camera>().SetTargetTexture(monitorPicture_.get());
        screen_ = engine::Material::Create(engine::Shader::Find("Unlit/Texture"));
        screen_->SetMainTexture(monitorPicture_.get());
        engine::SceneObject& quad = engine::SceneObject::Create("Monitor");
        quad.GetTransform().SetPosition(Vector3(-0.6f, 1.4f, 2.2f));
        quad.GetTransform().SetLocalScale(Vector3(0.64f, 0.36f, 1));
        quad.AddComponent<engine::MeshFilter>().SetPrimitive(engine::PrimitiveType::Quad);
        quad.AddComponent<engine::MeshRenderer>().SetSharedMaterial(screen_.get());
    }

    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    benchmark::State& state_;
    engine::GpuRenderer renderer_;
    bool stereo_;
    View view_;
    bool measured_ = false;
    std::unique_ptr<engine::RenderTexture> monitorPicture_;
    // Declared after the texture it shows, so it is destroyed first.
    std::unique_ptr<engine::Material> screen_;
};

// Each call plays the scene from its start up to the measured moment; the loop over the state is
// in FrameMeasure::OnFrame, not here.
void BM_FullFrame(benchmark::State& state, const char* scene, View view) {
    engine::Log::SetTerminalLevel(engine::LogLevel::Error);
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "brambleton-gpu-bench-scenario.json";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before LoadScenario reads it. The scene name goes in unescaped. The duration of 4.2 must
    // stay above OnFrame's 4.0 or nothing is measured.
    std::ofstream(file) << R"({ "startScene": ")" << scene << R"(", "duration": 4.2, "timeline": [] })";
    engine::Scenario scenario;
    std::string error;
    if (!engine::LoadScenario(file.string(), scenario, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // Declared before the run, which holds a pointer to it, so it is destroyed after the run.
    FrameMeasure measure(state, view);
    engine::RunOptions options;
    options.content = BRAMBLETON_CONTENT_DIR;
    options.observer = &measure;
    engine::ScenarioRun run(std::move(scenario), std::move(options));
    std::ostringstream out;
    std::ostringstream err;
    run.Run(out, err);
    std::filesystem::remove(file);
    // A run that failed or ended early never entered the loop, so it is reported as an error with
    // what the run wrote to err.
    if (!measure.Measured()) state.SkipWithError(("the scene did not run: " + err.str()).c_str());
}

// The one argument serves as both benchmark name and scene name: Wood02_Honey registers
// Wood02_Honey_mono and Wood02_Honey_stereo, both playing "Wood02_Honey". The last line has no
// semicolon, so each use supplies it.
#define FULL_FRAME(name)                                                                        \
    BENCHMARK_CAPTURE(BM_FullFrame, name##_mono, #name, View::Mono)->Unit(benchmark::kMillisecond); \
    BENCHMARK_CAPTURE(BM_FullFrame, name##_stereo, #name, View::Stereo)->Unit(benchmark::kMillisecond)

FULL_FRAME(Wood01_Morning);
FULL_FRAME(Wood02_Honey);
FULL_FRAME(Wood03_UhOh);
FULL_FRAME(Wood04_Clap);
BENCHMARK_CAPTURE(BM_FullFrame, Wood02_Honey_monitor, "Wood02_Honey", View::MonoWithMonitor)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
