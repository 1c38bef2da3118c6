/*
 * Plays the story in an SDL window with real input, sound and microphones. RunPlayer builds a
 * Player, whose Run checks the options, opens window and audio, sets up the engine and then loops
 * until something sets closing_. In each frame scripted input is put into SDL's queue, events
 * become engine input and head turns, the head reports its readings, the engine steps, and the
 * view is drawn and swapped. The set-up order matters: the engine's set-up reads the window's size
 * and whether audio and the speaker opened. The script reaches the same handlers as real input,
 * apart from head turns, which go straight to the head.
 */
#include "engine/backends/desktop/DesktopPlayer.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Microphone.h"
#include "engine/backends/desktop/DesktopHead.h"
#include "engine/backends/desktop/DesktopView.h"
#include "engine/render/gpu/ViewerCloseControl.h"
#include "engine/backends/desktop/PlayScript.h"
#include "engine/backends/desktop/SdlAudio.h"
#include "engine/backends/desktop/SdlKeys.h"
#include "engine/backends/headless/AppStart.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/backends/headless/StoryLanguage.h"
#include "engine/core/World.h"
#include "engine/assets/FileBytes.h"
#include "engine/device/AppSettings.h"
#include "engine/device/DeviceModule.h"
#include "engine/device/SystemUrlOpener.h"
#include "engine/reflection/Json.h"
#include "engine/input/InputModule.h"
#include "engine/log/Log.h"
#include "engine/reflection/MemberPath.h"
#include "engine/reflection/ReadContext.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/scenes/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/settings/SettingsStore.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"
#include "engine/xr/XRModule.h"

namespace engine {
namespace {

// Longest time, in seconds, one frame may advance the game. After a stall of two seconds the next
// step still gets 0.25, so game time falls behind the clock instead of jumping.
constexpr double kMaxDelta = 0.25;
// Head turn per pixel of mouse movement, and per second of a held arrow key.
constexpr float kDegreesPerPixel = 0.25f;
constexpr float kArrowDegreesPerSecond = 90.0f;
// The mouse is finger 0; touch-screen fingers are numbered from 1 in the order they go down.
constexpr int kMouseFinger = 0;
// A middle-button (or Shift + left-button) drag is two fingers side by side moving together,
// as the safety gate's gesture needs: these two, the second this far right of the pointer.
constexpr int kPairFingers[2] = {90, 91};
constexpr float kPairSpacing = 150.0f;
// The lenses in a line of the start report, so a viewer file can be seen to have been read.
std::string Describe(const ViewerParams& viewer) {
    // The separation is held in metres and shown in millimetres: 0.064 prints as 64 mm.
    char text[160];
    std::snprintf(text, sizeof text, "eyes %.0f mm apart, %.0f degrees each, lens %.2f %.2f, scale %.2f",
                  viewer.eyeSeparation * 1000.0f, viewer.fieldOfView, viewer.k1, viewer.k2, viewer.lensScale);
    return text;
}

// The viewer's close key, next to the on-screen control.
constexpr SDL_Keycode kCloseViewerKey = SDLK_F10;

// SDL's subsystems for the length of the run.
struct SdlSession {
    // Each flag is set once its subsystem has started, so the destructor takes down just what came
    // up, however early the run stopped.
    bool video = false;
    bool audio = false;
    ~SdlSession() {
        if (audio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
        SDL_Quit();
    }
};

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
// SDL's GL context type is a plain void pointer, which is why the owner is a unique_ptr to void
// with this deleter.
struct ContextDeleter {
    void operator()(void* context) const { SDL_GL_DeleteContext(context); }
};

// Everything one run of the player holds; the members are destroyed in reverse order, so the
// engine (and its sound sink) goes before the sound device and the window.
class Player {
public:
    // Options and streams are kept by reference and must outlive the player.
    Player(const PlayOptions& options, std::ostream& out, std::ostream& err)
        : options_(options), out_(out), err_(err), view_(options.viewer) {}
    ~Player() {
        // The engine goes first because its callbacks capture this player and use the speaker. The
        // controllers are closed here, in the destructor's body, because the members are destroyed
        // afterwards and sdl_ then shuts down the controller subsystem they belong to.
        engine_.reset();
        for (auto& [id, controller] : controllers_)
            SDL_GameControllerClose(controller);
    }

    int Run();

private:
    bool OpenWindow();
    void OpenAudio();
    bool SetUpEngine();
    void InstallMicrophones();
    void HandleEvent(const SDL_Event& event, double delta);
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleMouseButton(const SDL_MouseButtonEvent& event);
    void HandleFinger(const SDL_TouchFingerEvent& event);
    void SetFocus(bool focused, bool minimised);
    void PushScriptEvents(double now);
    void UpdateScreenSize();
    Vector2 ToEngine(float x, float y) const;
    bool Stereo() const;
    void PressViewerClose();

    const PlayOptions& options_;
    std::ostream& out_;
    std::ostream& err_;
    // Declared ahead of the window, the context and the speaker, so SDL is shut down after they
    // are gone. In the same way the context, declared after the window, is deleted before it.
    SdlSession sdl_;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    std::unique_ptr<void, ContextDeleter> context_;
    SdlAudioOutput speaker_;
    std::unique_ptr<Engine> engine_;
    // These three point at modules the engine owns. They are null until SetUpEngine adds the
    // modules and must not be used once engine_ is reset.
    InputModule* input_ = nullptr;
    DeviceModule* device_ = nullptr;
    DesktopHead* head_ = nullptr;
    DesktopView view_;
    std::string startScene_;
    std::vector<PlayStep> script_;
    // Index of the first script step that has not been played yet.
    std::size_t nextStep_ = 0;
    // Keys the script pressed in the last frame, to be released at the start of the next one.
    std::vector<SDL_Keycode> scriptedKeysDown_;
    // Open controllers by instance id, which is the id a removal event carries.
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    // The engine's finger number for each SDL finger now on the screen.
    std::map<SDL_FingerID, int> fingers_;
    // The drawable's size in pixels; windowWidth_ and windowHeight_ below hold the same window in
    // SDL's points, the unit mouse events use. The two differ on high-density displays.
    int width_ = 0;
    int height_ = 0;
    int windowWidth_ = 0;
    int windowHeight_ = 0;
    bool focused_ = true;
    bool minimised_ = false;
    bool dragging_ = false;
    bool pairDragging_ = false;  // the two-finger drag is on
    bool closing_ = false;
};

// Opens the window, its GL context and the view, in that order, since each needs the one before.
// False, with a message on err_, when one of them fails; what was already made is released with
// the player. The title uses startScene_, so Run picks the scene first.
bool Player::OpenWindow() {
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");  // the mouse becomes a finger here, once
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        err_ << "brambleton play: no display to open a window on (" << SDL_GetError()
             << "); set DISPLAY, or use 'brambleton run' or 'brambleton film' without one\n";
        return false;
    }
    // Set straight after the start succeeds, so a failure further down still shuts these
    // subsystems down.
    sdl_.video = true;
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_FRAMEBUFFER_SRGB_CAPABLE, 1);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const std::string title = "Brambleton - " + startScene_ + (options_.vr ? " (viewer)" : "");
    window_.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   options_.width, options_.height, flags));
    if (window_ == nullptr) {
        err_ << "brambleton play: cannot open a window with OpenGL (" << SDL_GetError() << ")\n";
        return false;
    }
    context_.reset(SDL_GL_CreateContext(window_.get()));
    if (context_ == nullptr) {
        err_ << "brambleton play: the display offers no OpenGL 3.3 core context (" << SDL_GetError()
             << "); update the graphics driver, or use Mesa's software renderer (LIBGL_ALWAYS_SOFTWARE=1)\n";
        return false;
    }
    std::string error;
    if (!view_.Initialize(error)) {
        err_ << "brambleton play: " << error << "\n";
        return false;
    }
    // Adaptive vsync first, then plain vsync; without either the loop paces itself.
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
    SDL_StartTextInput();
    return true;
}

// Failing here does not end the run: the story goes on without sound.
void Player::OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No sound: the audio system cannot start (") + SDL_GetError() +
                     "); the story plays silently and without a microphone");
        return;
    }
    // Records that the audio system is up, whether or not a speaker opens next. A computer with a
    // microphone but no speaker can therefore still record.
    sdl_.audio = true;
    std::string error;
    if (!speaker_.Open(error)) {
        Log::Warning("No sound: there is no sound output device (" + error + "); the story plays silently");
    }
}

// Builds the engine and loads the first scene; Run needs the window and the audio opened before
// it. False, with a message on err_, stops the run before its first frame. The input, device and
// head pointers the event handlers use are set here, so no event is handled earlier.
bool Player::SetUpEngine() {
    std::filesystem::path data =
        options_.dataDirectory.empty() ? DefaultDataDirectory() : options_.dataDirectory;
    std::error_code ec;
    std::filesystem::create_directories(data, ec);

    engine_ = std::make_unique<Engine>();
    auto& trace = engine_->AddModule<TraceModule>(options_.tracePath);
    if (!trace.IsOpen()) {
        err_ << "brambleton play: cannot write the trace to '" << options_.tracePath << "'\n";
        return false;
    }
    input_ = &engine_->AddModule<InputModule>();
    device_ = &engine_->AddModule<DeviceModule>();
    device_->SetPlatform(options_.platform);
    // The head stands in for a phone's gyroscope, so the story's gyroscope check passes.
    device_->SetSupportsGyroscope(true);
    device_->SetSystemLanguageName(options_.language.empty() ? "English" : options_.language);
    device_->SetUrlOpener([](const std::string& url) { OpenUrlWithSystem(url); });
    // Called now because the window exists and device_ has just been set: this gives the device
    // module its first screen size.
    UpdateScreenSize();

    engine_->AddModule<SettingsModule>(data);
    engine_->AddModule<ResourcesModule>(options_.content);
    auto& scenes = engine_->AddModule<SceneManager>();
    scenes.SetDeterministic(false);
    scenes.sceneLoaded += [this](Scene& scene, LoadSceneMode mode) {
        Trace::Record("scene-loaded", Json{{"scene", scene.Name()},
                                           {"mode", mode == LoadSceneMode::Single ? "single" : "additive"}});
    };
    // Checked before the remaining modules are installed, so a mistyped scene name ends the run
    // with the path that was looked for.
    if (!scenes.SceneExists(startScene_)) {
        err_ << "brambleton play: there is no scene '" << startScene_ << "' in '" << options_.content.string()
             << "' (looked for Scenes/" << startScene_ << ".scene.json)\n";
        return false;
    }
    // The modules a headless run has (render data, UI, physics, animation, XR, the mixer and the
    // microphones), with no simulated devices: the real ones are added below.
    std::string error;
    if (!HeadlessModules::InstallAll(*engine_, HeadlessSetup{}, error)) {
        err_ << "brambleton play: " << error << "\n";
        return false;
    }
    if (auto* mixer = engine_->GetModule<AudioMixer>()) {
        // A clip still decoding when it must sound is a fault to log, never a stalled frame.
        mixer->SetDeterministic(false);
        if (speaker_.IsOpen()) {
            // The sink captures this player. That holds because speaker_ is declared before
            // engine_ and the destructor resets the engine first, so the speaker outlives the
            // mixer that calls it.
            mixer->SetOutputSink([this](const float* samples, int frames) { speaker_.Queue(samples, frames); });
        }
    }
    InstallMicrophones();
    head_ = &engine_->AddModule<DesktopHead>();
    if (options_.vr) {
        // Started as a phone app set to start in its viewer: XR comes up with the app.
        if (XRModule* xr = engine_->GetModule<XRModule>()) {
            // The subsystems start when the loader reports completion. Until they run, Stereo() is
            // false and the window shows the plain view.
            xr->InitializeLoader().OnCompleted([xr] { xr->StartSubsystems(); });
        }
    }
    // Before the first scene, as the menu chooses it at start-up (and --language as a pick in it).
    const std::optional<std::string> requested =
        options_.language.empty() ? std::nullopt : std::optional<std::string>(options_.language);
    if (!StoryLanguage::Apply(requested, error)) {
        err_ << "brambleton play: " << error << "\n";
        return false;
    }
    AppStart::Run();
    scenes.LoadScene(startScene_);
    return true;
}

// Registers each SDL capture device with the microphone module. It runs after
// HeadlessModules::InstallAll, which brings that module, and does nothing without the module or
// SDL's audio system.
void Player::InstallMicrophones() {
    auto* microphones = engine_->GetModule<MicrophoneModule>();
    if (microphones == nullptr || !sdl_.audio) return;
    for (const std::string& name : SdlCaptureDevices()) {
        std::string error;
        // A device SDL gives no name for is listed under this label, because the module refuses
        // empty names; the capture source still receives the original empty name.
        const std::string shown = name.empty() ? "Default microphone" : name;
        // The module also refuses a name that is taken, so of two devices with the same name the
        // first is kept and the second is logged as left out.
        if (!microphones->AddCaptureDevice(shown, std::make_unique<SdlCaptureSource>(name), error)) {
            Log::Warning("The microphone '" + shown + "' is left out: " + error);
        }
    }
    if (microphones->DeviceNames().empty())
        Log::Info("No microphone is connected; the story's clap scenes use their fallback");
}

// Reads both sizes together so that ToEngine scales with a matching pair. SetUpEngine calls it
// once and each size change calls it again; the null checks let it run before the window or the
// device module is there.
void Player::UpdateScreenSize() {
    if (window_ == nullptr) return;
    SDL_GL_GetDrawableSize(window_.get(), &width_, &height_);
    SDL_GetWindowSize(window_.get(), &windowWidth_, &windowHeight_);
    if (device_ != nullptr) device_->SetScreenSize(width_, height_);
}

// With a 1280x720 window on a 2560x1440 drawable the scale is 2, so the point (100, 50) becomes
// (200, 1340): 1440 less 50 x 2. A window size of zero falls back to a scale of 1 rather than
// dividing by it.
Vector2 Player::ToEngine(float x, float y) const {
    // Window points to drawable pixels, origin bottom left, y up.
    const float sx = windowWidth_ > 0 ? static_cast<float>(width_) / static_cast<float>(windowWidth_) : 1.0f;
    const float sy =
        windowHeight_ > 0 ? static_cast<float>(height_) / static_cast<float>(windowHeight_) : 1.0f;
    return {x * sx, static_cast<float>(height_) - y * sy};
}

// Asks the XR module each time instead of remembering an answer, so drawing and the on-screen
// close control follow the subsystems as they start and stop. The viewer option alone is not
// enough.
bool Player::Stereo() const {
    if (!options_.vr) return false;
    const XRModule* xr = engine_->GetModule<XRModule>();
    return xr != nullptr && xr->AreSubsystemsRunning();
}

void Player::PressViewerClose() {
    if (XRModule* xr = engine_->GetModule<XRModule>()) xr->PressCloseButton();
}

// The game is paused while the window is unfocused or minimised, and the engine is told only when
// that combined state changes. Minimising a focused window may send both a minimise and a focus
// loss: the first to arrive pauses, the second changes nothing. Restoring the window without the
// focus leaves the game paused.
void Player::SetFocus(bool focused, bool minimised) {
    const bool wasPaused = !focused_ || minimised_;
    focused_ = focused;
    minimised_ = minimised;
    const bool paused = !focused_ || minimised_;
    if (paused == wasPaused) return;
    // Gives the pointer back while the player is in another window. Coming back does not capture
    // it again; that takes another right click.
    if (paused && SDL_GetRelativeMouseMode()) SDL_SetRelativeMouseMode(SDL_FALSE);
    dragging_ = false;
    pairDragging_ = false;
    engine_->SetPaused(paused);
    Trace::Record("application-paused", Json{{"paused", paused}});
    Log::Info(paused ? "The window lost the focus: the game is paused"
                     : "The window is back: the game goes on");
}

// Focus and minimising arrive as separate events, so each case changes one of the two and passes
// the other on as it was.
void Player::HandleWindowEvent(const SDL_WindowEvent& event) {
    switch (event.event) {
        case SDL_WINDOWEVENT_CLOSE:
            closing_ = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            UpdateScreenSize();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SetFocus(false, minimised_);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SetFocus(true, minimised_);
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            SetFocus(focused_, true);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            SetFocus(focused_, false);
            break;
        default:
            break;
    }
}

void Player::HandleMouseButton(const SDL_MouseButtonEvent& event) {
    if (event.which == SDL_TOUCH_MOUSEID) return;  // a finger, already seen as a touch
    const bool down = event.type == SDL_MOUSEBUTTONDOWN;
    const Vector2 at = ToEngine(static_cast<float>(event.x), static_cast<float>(event.y));
    // The control is tested in window points, before any conversion, and only while the picture is
    // in stereo. The press ends here, so the game sees neither a button nor a finger go down.
    if (down && event.button == SDL_BUTTON_LEFT && Stereo() &&
        ViewerCloseControl::Contains(windowWidth_, static_cast<float>(event.x), static_cast<float>(event.y))) {
        PressViewerClose();
        return;
    }
    if (event.button == SDL_BUTTON_RIGHT && down) {
        // A right click lets the mouse turn the head without holding a button, until the next one.
        SDL_SetRelativeMouseMode(SDL_GetRelativeMouseMode() ? SDL_FALSE : SDL_TRUE);
    }
    // SDL numbers the buttons left 1, middle 2, right 3, while the engine counts left 0, right 1,
    // middle 2, so middle and right change places. Further buttons move down by one: SDL's 4
    // becomes 3.
    const int button = event.button == SDL_BUTTON_LEFT     ? 0
                       : event.button == SDL_BUTTON_RIGHT  ? 1
                       : event.button == SDL_BUTTON_MIDDLE ? 2
                                                           : event.button - 1;
    if (button >= 0 && button < InputModule::kMouseButtonCount)
        input_->Push(InputEvent::MouseButton(button, down));
    // Shift counts when the left button goes down. On release pairDragging_ decides instead, so
    // letting go of Shift first still lifts both fingers.
    const bool pairButton = event.button == SDL_BUTTON_MIDDLE ||
                            (event.button == SDL_BUTTON_LEFT && (down ? (SDL_GetModState() & KMOD_SHIFT) != 0 : pairDragging_));
    if (pairButton) {
        // Ignores a press while the pair is already down and a release when it is not, so holding
        // the middle button and Shift-clicking does not begin the same two fingers twice.
        if (down == pairDragging_) return;
        // Both fingers go down and are lifted in one batch, so a gesture sees them in the same frames.
        pairDragging_ = down;
        for (int k = 0; k < 2; ++k) {
            const Vector2 finger = at + Vector2(kPairSpacing * static_cast<float>(k), 0);
            input_->Push(down ? InputEvent::TouchBegin(kPairFingers[k], finger)
                              : InputEvent::TouchEnd(kPairFingers[k], finger));
        }
        return;
    }
    if (event.button == SDL_BUTTON_LEFT) {
        // Mouse motion turns the head and moves finger 0 for as long as this is set.
        dragging_ = down;
        input_->Push(down ? InputEvent::TouchBegin(kMouseFinger, at)
                          : InputEvent::TouchEnd(kMouseFinger, at));
    }
}

// SDL gives finger positions as fractions of the window with y downwards. On a 1280x720 drawable,
// (0.25, 0.25) becomes (320, 540) in the engine's pixels, measured from the bottom left.
void Player::HandleFinger(const SDL_TouchFingerEvent& event) {
    const Vector2 at(event.x * static_cast<float>(width_), (1.0f - event.y) * static_cast<float>(height_));
    if (event.type == SDL_FINGERDOWN) {
        // Takes the lowest number not in use: with fingers 1 and 2 down, lifting 1 makes the next
        // finger 1 again. The mouse's 0 is not handed out.
        int id = 1;
        while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; }))
            ++id;
        fingers_[event.fingerId] = id;
        input_->Push(InputEvent::TouchBegin(id, at));
        return;
    }
    const auto it = fingers_.find(event.fingerId);
    // Movement or lifting of a finger whose press was not recorded is dropped, since there is no
    // number to report it under.
    if (it == fingers_.end()) return;
    if (event.type == SDL_FINGERMOTION) {
        input_->Push(InputEvent::TouchMove(it->second, at));
    } else {
        input_->Push(InputEvent::TouchEnd(it->second, at));
        fingers_.erase(it);
    }
}

void Player::HandleEvent(const SDL_Event& event, double delta) {
    switch (event.type) {
        case SDL_QUIT:
            closing_ = true;
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(event.window);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key sends repeated key-downs; the engine gets the first alone. Typed text
            // comes separately, as SDL_TEXTINPUT.
            if (event.key.repeat != 0) break;
            const bool down = event.type == SDL_KEYDOWN;
            // The close key is kept from the game when the viewer option is on; otherwise F10
            // passes through like other keys.
            if (event.key.keysym.sym == kCloseViewerKey && options_.vr) {
                if (down) PressViewerClose();
                break;
            }
            const KeyCode key = KeyFromSdl(event.key.keysym.sym);
            if (key != KeyCode::None) input_->Push(down ? InputEvent::KeyDown(key) : InputEvent::KeyUp(key));
            break;
        }
        case SDL_TEXTINPUT:
            input_->Push(InputEvent::Text(event.text.text));
            break;
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) break;
            const float dx = static_cast<float>(event.motion.xrel);
            const float dy = static_cast<float>(event.motion.yrel);
            const Vector2 at =
                ToEngine(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            // SDL's y grows downwards and the engine's upwards, hence the changed sign.
            input_->Push(InputEvent::MouseMove(dx, -dy, at.x, at.y));
            // Moving 40 pixels right turns the head 10 degrees left, and 40 pixels down tilts it
            // 10 degrees up.
            if (SDL_GetRelativeMouseMode() || dragging_) {
                // Dragging the view: the scene follows the mouse, as a drag on a phone's view would.
                head_->Turn(-dx * kDegreesPerPixel, dy * kDegreesPerPixel);
            }
            if (dragging_) input_->Push(InputEvent::TouchMove(kMouseFinger, at));
            if (pairDragging_) {
                for (int k = 0; k < 2; ++k)
                    input_->Push(InputEvent::TouchMove(kPairFingers[k], at + Vector2(kPairSpacing * static_cast<float>(k), 0)));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            HandleMouseButton(event.button);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            HandleFinger(event.tfinger);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added controller `which` is a device index, for a removed one it is an
            // instance id. The map is therefore keyed by the instance id read from the opened
            // joystick, so that removal finds the entry.
            if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
                if (SDL_GameControllerHasSensor(controller, SDL_SENSOR_GYRO) == SDL_TRUE) {
                    SDL_GameControllerSetSensorEnabled(controller, SDL_SENSOR_GYRO, SDL_TRUE);
                    Log::Info(std::string("The controller '") + SDL_GameControllerName(controller) +
                              "' turns the head with its gyroscope");
                }
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller))] = controller;
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers_.find(event.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
            }
            break;
        case SDL_CONTROLLERSENSORUPDATE:
            if (event.csensor.sensor == SDL_SENSOR_GYRO) {
                // SDL's gyroscope: x pitch, y yaw, z roll, radians per second, counter-clockwise positive.
                head_->Rotate(Vector3(event.csensor.data[0], -event.csensor.data[1], 0.0f),
                              static_cast<float>(delta));
            }
            break;
        default:
            break;
    }
}

// Plays the script steps due by `now`, in seconds since the loop began. Run calls it before
// polling, so the events pushed here are handled in the same frame.
void Player::PushScriptEvents(double now) {
    // Releases last frame's scripted keys before pressing new ones. A scripted key is thus down
    // for one engine step, and the same key in two successive frames gives two separate presses.
    for (SDL_Keycode key : scriptedKeysDown_) {
        SDL_Event up{};
        up.type = SDL_KEYUP;
        up.key.keysym.sym = key;
        SDL_PushEvent(&up);
    }
    scriptedKeysDown_.clear();
    // Zero or less means no time limit. The limit closes the window through the same event as its
    // close button.
    if (options_.quitAfter > 0 && now >= options_.quitAfter && !closing_) {
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = SDL_GetWindowID(window_.get());
        SDL_PushEvent(&close);
    }
    // Stops at the first step that is not due, so a step cannot overtake an earlier entry in the
    // list. Several steps due at once are played in the same frame, in list order.
    for (; nextStep_ < script_.size() && script_[nextStep_].at <= now; ++nextStep_) {
        const PlayStep& step = script_[nextStep_];
        // Zeroed so that unset fields have harmless values: `repeat` is 0, and HandleEvent drops
        // key events where it is not.
        SDL_Event e{};
        switch (step.kind) {
            case PlayStep::Kind::Key:
            case PlayStep::Kind::CloseViewer: {
                const SDL_Keycode key =
                    step.kind == PlayStep::Kind::Key ? SdlFromKey(step.key) : kCloseViewerKey;
                e.type = SDL_KEYDOWN;
                e.key.keysym.sym = key;
                SDL_PushEvent(&e);
                scriptedKeysDown_.push_back(key);
                break;
            }
            case PlayStep::Kind::Type:
                e.type = SDL_TEXTINPUT;
                // The event holds a text buffer of fixed size; SDL_strlcpy keeps what fits and
                // ends it with a zero.
                SDL_strlcpy(e.text.text, step.text.c_str(), sizeof e.text.text);
                SDL_PushEvent(&e);
                break;
            case PlayStep::Kind::Click:
                // Press and release are queued together at one place, given in window points as
                // for a real mouse, so a click can also hit the viewer's close control.
                for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
                    SDL_Event b{};
                    b.type = type;
                    b.button.button = SDL_BUTTON_LEFT;
                    b.button.x = static_cast<Sint32>(step.x);
                    b.button.y = static_cast<Sint32>(step.y);
                    SDL_PushEvent(&b);
                }
                break;
            case PlayStep::Kind::Turn:
                head_->Turn(step.x, step.y);
                break;
            case PlayStep::Kind::Focus:
                e.type = SDL_WINDOWEVENT;
                // Imitates the notice alone; the desktop's real focus does not move. The game
                // pauses or resumes through SetFocus as usual.
                e.window.event = step.focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
                e.window.windowID = SDL_GetWindowID(window_.get());
                SDL_PushEvent(&e);
                break;
            case PlayStep::Kind::Close:
                e.type = SDL_WINDOWEVENT;
                e.window.event = SDL_WINDOWEVENT_CLOSE;
                e.window.windowID = SDL_GetWindowID(window_.get());
                SDL_PushEvent(&e);
                break;
        }
    }
}

// Returns 2 when the run cannot start and 0 once the window has been closed. Folder, scene and
// script are checked first, so a mistake in the options is reported without a window opening.
int Player::Run() {
    std::error_code ec;
    if (!std::filesystem::is_directory(options_.content, ec)) {
        err_ << "brambleton play: the content folder '" << options_.content.string() << "' does not exist\n";
        return 2;
    }
    startScene_ = options_.scene.empty() ? StartScene(options_.content) : options_.scene;
    if (startScene_.empty()) {
        err_ << "brambleton play: '" << options_.content.string()
             << "' has no scenes (Scenes/*.scene.json)\n";
        return 2;
    }
    if (!options_.script.empty()) {
        std::string error;
        if (!LoadPlayScript(options_.script, script_, error)) {
            err_ << "brambleton play: " << error << "\n";
            return 2;
        }
    }
    // The window comes first because the engine's set-up reads its size, and the audio second
    // because the set-up connects the mixer and the microphones according to what opened.
    if (!OpenWindow()) return 2;
    OpenAudio();
    if (!SetUpEngine()) return 2;
    out_ << "brambleton play: '" << startScene_ << "' from " << options_.content.string() << " at " << width_
         << "x" << height_ << (options_.vr ? " in the viewer (" + Describe(options_.viewer) + ")" : "")
         << "; drag the mouse or use the arrow keys to look around"
         << (options_.vr ? ", F10 or the X at the top closes the viewer" : "") << "\n";

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto last = start;
    SDL_DisplayMode mode{};
    // Falls back to 60 Hz when the display does not tell its refresh rate.
    const int refresh =
        SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    // Slightly under one refresh, about 15.8 ms at 60 Hz. When vsync already makes a frame last
    // 16.7 ms there is nothing left to sleep; without vsync this limit keeps the loop from running
    // flat out.
    const auto shortestFrame = std::chrono::duration<double>(0.95 / refresh);
    std::int64_t frames = 0;
    while (!closing_) {
        const auto now = Clock::now();
        const double delta = std::min(std::chrono::duration<double>(now - last).count(), kMaxDelta);
        last = now;
        PushScriptEvents(std::chrono::duration<double>(now - start).count());
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            HandleEvent(event, delta);
        // Leaves before the step, so no further frame is played after a request to close.
        if (closing_) break;
        // Polling above has brought this state up to date. It reflects the real keyboard: events
        // queued with SDL_PushEvent do not change it, so a scripted arrow key reaches the game as
        // a key but does not turn the head here.
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        const float turn = kArrowDegreesPerSecond * static_cast<float>(delta);
        // Opposite keys cancel out. One held for a frame of 1/60 s turns the head 1.5 degrees.
        head_->Turn(turn * static_cast<float>(keys[SDL_SCANCODE_RIGHT] - keys[SDL_SCANCODE_LEFT]),
                    turn * static_cast<float>(keys[SDL_SCANCODE_UP] - keys[SDL_SCANCODE_DOWN]));
        // Comes after the mouse, controller, script and arrow keys have turned the head and before
        // the step, so the engine sees this frame's attitude.
        head_->Report(*input_);
        // The first step gets no time, so the time spent before the loop's first frame does not
        // count as game time.
        engine_->Step(frames == 0 ? 0.0 : delta);
        speaker_.Submit();
        ++frames;
        view_.Draw(width_, height_, Stereo());
        SDL_GL_SwapWindow(window_.get());
        // Measured from the start of the frame, so events, step, drawing and the wait in the swap
        // all count towards the minimum.
        const auto spent = Clock::now() - now;
        if (spent < shortestFrame) std::this_thread::sleep_for(shortestFrame - spent);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const SdlAudioOutput::Stats& sound = speaker_.GetStats();
    Trace::Record("run-ended", Json{{"frames", Time::FrameCount()}, {"passed", true}});
    out_ << "brambleton play: closed after " << frames << " frames (" << seconds << " s)";
    if (speaker_.IsOpen()) {
        out_ << "; sound reached the speaker's buffer " << sound.MeanAheadMs()
             << " ms after Play on average, " << sound.maxAheadMs << " ms at most (" << sound.underruns
             << " underruns, " << sound.spliced << " blocks shortened, " << sound.cut
             << " stalls that dropped " << sound.cutMs << " ms of waiting sound)";
    }
    out_ << "\n";
    return 0;
}

}  // namespace

// The player is local, so the engine, the sound device and the window are gone by the time the
// exit code is returned. The options need to last only for this call.
int RunPlayer(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    Player player(options, out, err);
    return player.Run();
}

}  // namespace engine
