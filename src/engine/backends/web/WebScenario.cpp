#include "engine/backends/web/WebScenario.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <iostream>
#include <memory>

#include "engine/backends/headless/RunObserver.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/backends/web/WebView.h"
#include "engine/device/DeviceModule.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine::web {
namespace {

constexpr double kTimeSlack = 1e-9;

// Draws the run into the canvas at the picture time, then holds the run there.
class PictureObserver final : public RunObserver {
public:
    explicit PictureObserver(const WebScenarioOptions& options) : options_(options), view_(options.viewer) {}

    bool OnStarted(Engine& engine, std::string& error) override {
        emscripten_get_canvas_element_size(kCanvas, &width_, &height_);
        if (!MakeCanvasContextCurrent()) {
            error = "this browser offers no WebGL 2";
            return false;
        }
        if (!view_.Initialize(error)) return false;
        // Layouts and camera shapes follow the device screen: make it the canvas.
        if (auto* device = engine.GetModule<DeviceModule>()) device->SetScreenSize(width_, height_);
        return true;
    }

    void OnFrame(std::int64_t /*frame*/, double time) override {
        if (drawn_ || !options_.pictureAt || time + kTimeSlack < *options_.pictureAt) return;
        view_.Draw(width_, height_, options_.stereo, false);
        drawn_ = true;
        std::cout << "picture-ready " << time << "\n";
    }

    bool Drawn() const { return drawn_; }

private:
    const WebScenarioOptions& options_;
    WebView view_;
    int width_ = 0;
    int height_ = 0;
    bool drawn_ = false;
};

struct Run {
    WebScenarioOptions options;
    std::unique_ptr<PictureObserver> pictures;
    std::unique_ptr<ScenarioRun> runner;
    bool over = false;
    double steppingMs = 0;  // time spent running frames, without the page's own between them
};

void Finish(Run& run, int code) {
    run.over = true;
    std::cout << "scenario-time " << Time::FrameCount() << " frames " << run.steppingMs << " ms" << std::endl;
    std::cout << "scenario-status " << code << std::endl;
    emscripten_cancel_main_loop();
}

void Slice(void* data) {
    Run& run = *static_cast<Run*>(data);
    if (run.over) return;
    const double start = emscripten_get_now();
    bool more = true;
    // A slice of frames per animation frame: as fast as the page can go, yet alive for the
    // browser (events, console) between slices.
    while (more && emscripten_get_now() - start < run.options.sliceMs) {
        const double before = emscripten_get_now();
        more = run.runner->Advance(1);
        run.steppingMs += emscripten_get_now() - before;
        if (run.pictures != nullptr && run.pictures->Drawn()) {
            // The picture stays in the canvas; the run is left where it was.
            run.over = true;
            emscripten_cancel_main_loop();
            return;
        }
    }
    if (!more) {
        const int code = run.runner->End(std::cout, std::cerr);
        Finish(run, code);
    }
}

}  // namespace

int StartWebScenario(const WebScenarioOptions& options) {
    static std::unique_ptr<Run> run;
    run = std::make_unique<Run>();
    run->options = options;
    Scenario scenario;
    std::string error;
    std::filesystem::path file = options.scenario;
    if (file.is_relative()) file = options.content / file;
    if (!LoadScenario(file.string(), scenario, error)) {
        std::cerr << "brambleton run: " << error << "\n";
        Finish(*run, 2);
        return 2;
    }
    RunOptions runOptions;
    runOptions.content = options.content;
    runOptions.tracePath = "/dev/stdout";
    runOptions.language = options.language;
    if (options.pictureAt) {
        run->pictures = std::make_unique<PictureObserver>(run->options);
        runOptions.observer = run->pictures.get();
    }
    run->runner = std::make_unique<ScenarioRun>(std::move(scenario), std::move(runOptions));
    if (const int status = run->runner->Begin(std::cerr); status != ScenarioRun::kStarted) {
        Finish(*run, status);
        return status;
    }
    emscripten_set_main_loop_arg(Slice, run.get(), 0, 0);
    return 0;
}

}  // namespace engine::web
