#pragma once
// Draws a scenario run with the GPU renderer in an offscreen context: PNG frames at chosen
// times and a contact sheet, or every frame of a film piped to ffmpeg. It watches the run
// (RunObserver) and changes nothing in it: the frames and expectations are those of `run`.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/headless/RunObserver.h"
#include "engine/backends/offscreen/ContactSheet.h"
#include "engine/backends/offscreen/FilmEncoder.h"
#include "engine/render/gpu/GpuRenderer.h"
#include "engine/render/gpu/OffscreenContext.h"
#include "engine/render/gpu/ViewerParams.h"

namespace engine {

struct RecordOptions {
    int width = 1280;
    int height = 720;
    bool stereo = false;
    ViewerParams viewer;
    // Pictures: into `pictureFolder`, at the first frame at or after each time of `at`, or every
    // `every` seconds (with neither, every second).
    std::filesystem::path pictureFolder;
    std::vector<double> at;
    double every = 0;
    // A film: every frame into this video file (no sound) at `fps`.
    std::string filmVideo;
    int fps = 30;
    // Where the contact sheet goes; empty for none.
    std::string contactSheet;
};

class OffscreenRecorder final : public RunObserver {
public:
    explicit OffscreenRecorder(RecordOptions options);
    ~OffscreenRecorder() override;

    bool OnStarted(Engine& engine, std::string& error) override;
    void OnFrame(std::int64_t frame, double time) override;
    void OnEnded(bool passed) override;

    // Ends the film and writes the contact sheet; false with `error` when anything failed on
    // the way (the first failure is kept).
    bool Finish(std::string& error);
    // The picture files written, in order.
    const std::vector<std::filesystem::path>& Pictures() const { return pictures_; }
    int FilmFrames() const { return film_.FramesWritten(); }
    const GpuRenderer& Renderer() const { return renderer_; }

private:
    void Capture();

    RecordOptions options_;
    OffscreenContext context_;
    GpuRenderer renderer_;
    FilmEncoder film_;
    ContactSheet sheet_;
    std::vector<std::uint8_t> pixels_;
    std::vector<std::filesystem::path> pictures_;
    std::size_t nextAt_ = 0;
    double nextEvery_ = 0;
    double nextFilm_ = 0;
    double nextSheet_ = 0;
    bool filming_ = false;
    std::string failure_;
};

}  // namespace engine
