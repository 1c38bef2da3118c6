/*
 * Turns the frames of a watched run into PNG pictures, a film and a contact sheet. OnStarted
 * prepares the context, renderer and film, OnFrame decides from the run's time what is due and
 * draws at most once for it, and Finish closes the film and writes the sheet. The first failure is
 * stored in failure_, stops further drawing and is what Finish reports, since OnFrame itself
 * cannot return an error.
 */
#include "engine/backends/offscreen/OffscreenRecorder.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/device/DeviceModule.h"
#include "engine/scenes/SceneManager.h"

namespace engine {

namespace {

// Times built by adding steps can land just short of a mark, such as 0.9999999999999999 for 1.0;
// the slack still counts them as reached.
constexpr double kTimeSlack = 1e-9;
// A film's contact sheet shows one picture per scene, chosen among frames this far apart.
constexpr double kFilmSheetInterval = 0.5;

// Zero-padded to seven characters, so names sort by time below 10000 seconds: 3.5 gives
// "at-0003.50s.png".
std::string PictureName(double time) {
    char name[64];
    std::snprintf(name, sizeof name, "at-%07.2fs.png", time);
    return name;
}

}  // namespace

OffscreenRecorder::OffscreenRecorder(RecordOptions options) : options_(std::move(options)) {
    // OnFrame moves through these times with a single index and never goes back, so they must
    // ascend.
    std::sort(options_.at.begin(), options_.at.end());
    if (options_.filmVideo.empty() && options_.at.empty() && options_.every <= 0) options_.every = 1.0;
}

OffscreenRecorder::~OffscreenRecorder() {
    std::string ignored;
    if (filming_) film_.End(ignored);
    // Done in the body, while context_ still exists; members are destroyed only afterwards.
    renderer_.Shutdown();
}

bool OffscreenRecorder::OnStarted(Engine& engine, std::string& error) {
    if (options_.width < 16 || options_.height < 16 || options_.width > 8192 || options_.height > 8192) {
        error = "the picture size must be from 16 x 16 to 8192 x 8192 pixels";
        return false;
    }
    if (!context_.Create(error)) return false;
    if (!renderer_.Initialize(error)) return false;
    // Layouts and camera shapes follow the device screen: make it the picture.
    if (auto* device = engine.GetModule<DeviceModule>()) device->SetScreenSize(options_.width, options_.height);
    if (!options_.pictureFolder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(options_.pictureFolder, ec);
        if (ec) {
            error = "cannot make the folder '" + options_.pictureFolder.string() + "': " + ec.message();
            return false;
        }
    }
    if (!options_.filmVideo.empty()) {
        if (!film_.Begin(options_.filmVideo, options_.width, options_.height, std::max(options_.fps, 1), error)) return false;
        filming_ = true;
        // The handler keeps `this`, so the recorder must still exist whenever the event fires.
        if (auto* scenes = engine.GetModule<SceneManager>()) {
            // Frames drawn before this call belong to the scene that is being replaced: one
            // picture per place the story goes to, whether by a single load or by a swap, and
            // none for an overlay such as the frame-rate display.
            scenes->activeSceneChanged += [this](Scene&) { sheet_.EndScene(); };
        }
    }
    // The first periodic picture is due one interval into the run, not at time zero.
    nextEvery_ = options_.every;
    return true;
}

// Leaves the drawn frame in pixels_, which the picture, the film and the sheet then share.
void OffscreenRecorder::Capture() {
    context_.BindFramebuffer(options_.width, options_.height);
    if (options_.stereo) {
        renderer_.RenderFrameStereo(options_.width, options_.height, options_.viewer);
    } else {
        renderer_.RenderFrame(options_.width, options_.height);
    }
    context_.ReadPixels(options_.width, options_.height, pixels_);
}

void OffscreenRecorder::OnFrame(std::int64_t /*frame*/, double time) {
    if (!failure_.empty()) return;
    bool picture = false;
    // Several times passed in one step give one picture: 1.0 and 1.01 are both used up by a frame
    // at 1.02.
    while (nextAt_ < options_.at.size() && options_.at[nextAt_] <= time + kTimeSlack) {
        picture = true;
        ++nextAt_;
    }
    // Marks that a long step has skipped are passed over and not made up with extra pictures.
    if (options_.every > 0 && time + kTimeSlack >= nextEvery_) {
        picture = true;
        while (nextEvery_ <= time + kTimeSlack) nextEvery_ += options_.every;
    }
    const double filmStep = 1.0 / std::max(options_.fps, 1);
    const bool filmFrame = filming_ && time + kTimeSlack >= nextFilm_;
    if (!picture && !filmFrame) return;
    Capture();
    if (picture && !options_.pictureFolder.empty()) {
        const std::filesystem::path file = options_.pictureFolder / PictureName(time);
        std::string error;
        if (!WritePng(file.string(), pixels_, options_.width, options_.height, error)) {
            failure_ = error;
            return;
        }
        pictures_.push_back(file);
        sheet_.Add(pixels_, options_.width, options_.height);
    }
    // At 30 fps, a step from 0.1 to 0.2 seconds writes the same pixels three times.
    if (filmFrame) {
        // A run stepping slower than the film repeats its frame, so the film keeps story time.
        while (nextFilm_ <= time + kTimeSlack) {
            std::string error;
            if (!film_.AddFrame(pixels_, error)) {
                failure_ = error;
                return;
            }
            nextFilm_ += filmStep;
        }
        if (time + kTimeSlack >= nextSheet_) {
            sheet_.AddCandidate(pixels_, options_.width, options_.height);
            nextSheet_ += kFilmSheetInterval;
        }
    }
}

void OffscreenRecorder::OnEnded(bool /*passed*/) {}

// Call it after the last frame and before the recorder is destroyed, as the destructor ends the
// film but drops its error and writes no sheet.
bool OffscreenRecorder::Finish(std::string& error) {
    if (filming_) {
        filming_ = false;
        // No scene change follows the last scene, so its picture is chosen here.
        sheet_.EndScene();
        std::string filmError;
        // The film is ended even after an earlier failure, but its error does not replace the
        // first one.
        if (!film_.End(filmError) && failure_.empty()) failure_ = filmError;
    }
    if (failure_.empty() && !options_.contactSheet.empty()) {
        std::string sheetError;
        if (!sheet_.Write(options_.contactSheet, sheetError)) failure_ = "contact sheet: " + sheetError;
    }
    error = failure_;
    return failure_.empty();
}

}  // namespace engine
